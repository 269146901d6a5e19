// The checks of the class's header (its flags, this class, its super class
// and interfaces) and of its fields and methods (flags, names, descriptors,
// each declared once); the members' attributes are checked by
// AttributeChecks.
#ifndef QUILLON_CHECKS_MEMBERCHECKS_HPP
#define QUILLON_CHECKS_MEMBERCHECKS_HPP

#include "CheckedClass.hpp"

namespace formatcheck {

void checkClassHeader(CheckedClass& checked);
void checkFields(CheckedClass& checked);
void checkMethods(CheckedClass& checked);

// What makes the flags of a class (or of an InnerClasses entry) illegal to
// the JVM, of those it keeps, in a class file of version `major`: "abstract
// and final both set", ...; "" when they are legal.
std::string classFlagsCause(std::uint16_t flags, std::uint16_t major);

} // namespace formatcheck

#endif
