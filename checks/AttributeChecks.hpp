// The checks of the attributes of fields, methods and the class: each
// attribute's length against its contents, the attributes allowed once, the
// pool entries they name, and the contents of those the JVM reads when it
// defines a class (ConstantValue, InnerClasses, BootstrapMethods, Record,
// the nest and the permitted subclasses). A Code attribute's contents are
// checked by CodeChecks.
#ifndef QUILLON_CHECKS_ATTRIBUTECHECKS_HPP
#define QUILLON_CHECKS_ATTRIBUTECHECKS_HPP

#include "CheckedClass.hpp"
#include "PoolChecks.hpp"

namespace formatcheck {

// The attributes of the field `info` (a FIELD_INFO), named `owner` in the
// problems; `descriptor` is "" when the field has none that can be read.
void checkFieldAttributes(CheckedClass& checked, const RefAST& info, const std::string& owner, bool isStatic,
                          const std::string& descriptor);

// The attributes of the method `info` (a METHOD_INFO) with the flags the JVM
// keeps; `argumentSlots` counts `this`, and is -1 when the descriptor is
// not legal.
void checkMethodAttributes(CheckedClass& checked, const RefAST& info, const std::string& owner, std::uint16_t flags,
                           int argumentSlots);

// The class's own attributes, and what the pool's Dynamic and InvokeDynamic
// entries ask of its BootstrapMethods attribute.
void checkClassAttributes(CheckedClass& checked, const BootstrapUse& bootstrap);

} // namespace formatcheck

#endif
