// Where an item of the class tree lies in its class: the method and the
// attribute around it. The tree's items mirror the syntax tree node for
// node, so the item's child indexes from the top item lead to its node.
#ifndef QUILLON_VIEWS_ITEMCONTEXT_HPP
#define QUILLON_VIEWS_ITEMCONTEXT_HPP

#include "ValueAST.hpp"

#include <cstddef>
#include <functional>

struct ItemContext {
    RefAST method;    // the METHOD_INFO that is or holds the item, or null
    RefAST code;      // the ATTR_CODE to show for it: the innermost one on the way, else the method's own
    RefAST attribute; // the innermost attribute (the kind node under ATTRIBUTE_INFO_LENGTH) that is or holds it
};

// The context of the item `depth` levels below the top item (the top item
// itself, depth 0, lies in nothing). `indexAt(level)` answers the index,
// among its siblings, of the item's ancestor at `level` (0: one of the
// top-level nodes; depth - 1: the item itself).
//
// The walk stops where no method or attribute can lie further in (inside
// the constant pool, inside an attribute other than Code), so that the
// cost of a selection does not grow with the pool or the tables.
ItemContext locateItem(const RefAST& classRoot, std::size_t depth, const std::function<std::size_t(std::size_t)>& indexAt);

#endif
