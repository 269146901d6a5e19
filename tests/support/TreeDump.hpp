// A compact one-line form of a syntax tree for assertions:
// TYPE:text, with children in parentheses, siblings separated by blanks.
// For example "VERSION:(MINOR:3 MAJOR:45)".
#ifndef QUILLON_TESTS_TREEDUMP_HPP
#define QUILLON_TESTS_TREEDUMP_HPP

#include "ValueAST.hpp"

#include <string>

// `node` and its following siblings.
std::string dumpTree(RefAST node);
// `node` alone, with its children.
std::string dumpNode(RefAST node);
// The n-th child (from 0) of `node`, or null.
RefAST childAt(RefAST node, int n);
int childCount(RefAST node);

#endif
