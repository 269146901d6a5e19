// Reading the parts of a syntax-tree node that the inspection layer needs;
// every accessor answers null or 0 for a part that is not there.
#ifndef QUILLON_INSPECT_NODEACCESS_HPP
#define QUILLON_INSPECT_NODEACCESS_HPP

#include "TreeBuilding.hpp"
#include "ValueAST.hpp"

// The n-th child (from 0) of `node`, or null.
inline RefAST childAt(const RefAST& node, int n)
{
    RefAST child = node ? node->getFirstChild() : nullAST;
    for (; child && n > 0; --n)
        child = child->getNextSibling();
    return child;
}

// The value of the n-th child when it is a ShortAST node, else 0.
inline std::uint16_t shortChild(const RefAST& node, int n) { return shortValueOf(childAt(node, n)); }

#endif
