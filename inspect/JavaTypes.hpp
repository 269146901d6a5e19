// Interim stand-in for the shared unit of Java type names (same interface).
#ifndef QUILLON_INSPECT_JAVATYPES_HPP
#define QUILLON_INSPECT_JAVATYPES_HPP

#include <string>

bool parseFieldDescriptor(const std::string& descriptor, std::string& javaType, std::string& error);
bool parseFieldSignature(const std::string& signature, std::string& javaType, std::string& error);

#endif
