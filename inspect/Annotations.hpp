// Annotations and their element values in Java form:
// @java.lang.Deprecated, @a.Ann(v=4, names={"x", "y"}, e=a.E.B,
// c=java.lang.String.class). Wrong indexes show as what is wrong, in angle
// brackets, in place of the value.
#ifndef QUILLON_INSPECT_ANNOTATIONS_HPP
#define QUILLON_INSPECT_ANNOTATIONS_HPP

#include "ConstantPoolView.hpp"

#include <string>

// An ANNOTATION node.
std::string annotationText(const RefAST& annotation, const ConstantPoolView& pool);

// A VALUE node (its TAG first, then what the tag calls for).
std::string elementValueText(const RefAST& value, const ConstantPoolView& pool);

// The pool entry kind that an element value of tag `tag` ('I', 's', ...)
// points at: CONSTANT_INTEGER for B C I S Z, CONSTANT_UTF8 for s; 0 for a
// tag that has no constant.
int elementConstantType(char tag);

// The tag character of a VALUE node, from its TAG child ("'I' - int"); 0 when
// it has none.
char elementValueTag(const RefAST& value);

#endif
