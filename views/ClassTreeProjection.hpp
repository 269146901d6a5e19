// Projects a class's syntax tree onto a ClassTreeTarget: one item per node,
// in parent and sibling order, under a top item that names the class.
//
// This is the only place where the labels of the class structure tree are
// formatted.
#ifndef QUILLON_VIEWS_CLASSTREEPROJECTION_HPP
#define QUILLON_VIEWS_CLASSTREEPROJECTION_HPP

#include "ClassTreeTarget.hpp"

#include <antlr/AST.hpp>

#include <string>

class ClassMeanings;

// Replaces the whole content of `target` by the items of `root` and its
// following siblings, under the top item "Byte Code of Class "<className>"",
// which alone is expanded. A null root leaves the target empty.
//
// With `meanings` (made from the same root), every item also carries its
// meaning; without, meanings stay empty and cost nothing.
void ShowClass(ClassTreeTarget& target, antlr::RefAST root, const std::string& className,
               const ClassMeanings* meanings = nullptr);

// Appends the item of `node` as the last child of `parentItem`, then the
// items of its descendants. `index` is the constant-pool number shown in
// front of the label, or -1 for none. The direct children of a node whose
// type name is exactly CONSTANT_POOL are numbered from 1.
//
// Works with an explicit stack: the depth of the syntax tree costs heap
// memory, not machine stack, and siblings are visited in a loop.
//
// `node` itself is given its meaning as a top-level node (no parent).
void InsertNode(ClassTreeTarget& target, int index, ClassTreeTarget::ItemHandle parentItem,
                antlr::RefAST node, const ClassMeanings* meanings = nullptr);

// The labels, exposed for the callers that need one without a tree.
std::string classItemLabel(const std::string& className);
std::string nodeItemLabel(int index, antlr::RefAST node);

#endif
