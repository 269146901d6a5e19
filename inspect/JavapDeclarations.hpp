// Interim: the declarations javap writes for a class and its members, until
// the shared declarations unit arrives. Only what the listing needs.
#ifndef QUILLON_INSPECT_JAVAPDECLARATIONS_HPP
#define QUILLON_INSPECT_JAVAPDECLARATIONS_HPP

#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"

#include <string>

std::string javapClassDeclaration(const RefAST& classRoot, const ConstantPoolView& pool);
std::string javapFieldDeclaration(const MemberNodes& field, const ConstantPoolView& pool);
std::string javapMethodDeclaration(const MemberNodes& method, const ConstantPoolView& pool);

#endif
