// The Java declarations of a class and its members, as javap -p writes them
// (without the indentation, the " {" after the class and the ";" after a
// member): "public class a.B<T> implements java.io.Serializable",
// "private final char start", "public synchronized <E extends
// java.lang.Exception> T get(java.util.List<T>, int...) throws
// java/io/IOException, E", "static {}".
//
// Generic signatures are used where the member has one that parses, the
// descriptor otherwise, as javap does. A wrong index or a malformed
// descriptor shows as the text of what is wrong, in angle brackets.
#ifndef QUILLON_INSPECT_DECLARATIONS_HPP
#define QUILLON_INSPECT_DECLARATIONS_HPP

#include "ConstantPoolView.hpp"

#include <string>

// `classRoot` is the first top-level node of a parsed class; `verbose`
// writes "extends java.lang.Object" and Object bounds of type parameters as
// javap -v does in a class with a signature.
std::string classDeclaration(const RefAST& classRoot, const ConstantPoolView& pool, bool verbose = false);

// A FIELD_INFO node.
std::string fieldDeclaration(const RefAST& fieldInfo, const ConstantPoolView& pool);

// A METHOD_INFO node of a class that is an interface when `inInterface`
// (its methods with a body are "default").
std::string methodDeclaration(const RefAST& methodInfo, const ConstantPoolView& pool, bool inInterface);

// The kind node (ATTR_SIGNATURE, ATTR_EXCEPTIONS, ATTR_CODE...) of the first
// attribute of that kind in a FIELD_ATTRIBUTES, METHOD_ATTRIBUTES or
// ATTRIBUTES list; null when there is none.
RefAST findAttribute(const RefAST& attributeList, int kindType);

#endif
