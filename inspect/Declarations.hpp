// Interim stand-in for the shared declarations unit (same interface); it
// writes names and descriptors only.
#ifndef QUILLON_INSPECT_DECLARATIONS_HPP
#define QUILLON_INSPECT_DECLARATIONS_HPP

#include "ConstantPoolView.hpp"

#include <string>

std::string classDeclaration(const RefAST& classRoot, const ConstantPoolView& pool, bool verbose = false);
std::string fieldDeclaration(const RefAST& fieldInfo, const ConstantPoolView& pool);
std::string methodDeclaration(const RefAST& methodInfo, const ConstantPoolView& pool, bool inInterface);

#endif
