// Whether the names and descriptors of a class file are legal, as the JVM
// of JDK 17 judges them when it defines a class: modified UTF-8 (JVMS
// 4.4.7), class names in internal form (4.2.1), unqualified names of
// fields and methods (4.2.2), field and method descriptors (4.3.2, 4.3.3).
// Before version 49 the JVM asks for Java identifiers where later versions
// take unqualified names; it counts every character beyond ASCII as a
// letter there.
#ifndef QUILLON_INSPECT_FORMATNAMES_HPP
#define QUILLON_INSPECT_FORMATNAMES_HPP

#include <cstdint>
#include <string>

// True when `bytes` is modified UTF-8 as the JVM accepts it: no zero byte,
// no stray continuation byte, no overlong two- or three-byte form (before
// version 48 the overlong forms pass).
bool isLegalUtf8(const std::string& bytes, std::uint16_t major);

// A Class entry's name: a binary name (p/q/Name) or an array descriptor.
bool isLegalClassName(const std::string& name, std::uint16_t major);

// A field name (also a local variable's and a record component's).
bool isLegalFieldName(const std::string& name, std::uint16_t major);

// A method name: <init>, <clinit>, or an unqualified name without < and >.
bool isLegalMethodName(const std::string& name, std::uint16_t major);

// A field descriptor ("I", "[Ljava/lang/String;").
bool isLegalFieldDescriptor(const std::string& descriptor, std::uint16_t major);

// A method descriptor for a method called `name`: the number of parameter
// slots (long and double take two), or -1 when it is not legal. Methods
// whose names start with '<' must return void, and <clinit> takes no
// parameters from version 51 on.
int methodDescriptorSlots(const std::string& name, const std::string& descriptor, std::uint16_t major);

#endif
