// The node of the class shown that an item of the class tree stands for:
// the tree's items mirror the syntax tree node for node, so the item's
// child indexes below the top item lead to it. And what the selection (the
// tree's item, or the instruction chosen in the Code tab) refers to.
#ifndef QUILLON_APP_CLASSTREEITEMS_HPP
#define QUILLON_APP_CLASSTREEITEMS_HPP

#include "ItemTargets.hpp"
#include "ValueAST.hpp"

#include <vector>

class CMainFrame;
class QTreeWidgetItem;

// An item's node, its parent and, for an entry of the constant pool, its
// pool number (-1 otherwise).
struct ItemNode {
    RefAST node;
    RefAST parent;
    int poolIndex = -1;
};

// The node at `path` (child indexes from the top item) below `root`, the
// tree a parse returns.
ItemNode nodeOfPath(const RefAST& root, const std::vector<int>& path);

// The child indexes of `item` from the top item (empty for the top item).
std::vector<int> pathOf(QTreeWidgetItem* item);

// The items whose value is an index into the constant pool.
bool isPoolIndexItem(const RefAST& node, const RefAST& parent);

// The innermost Code attribute on the path to an item, or null.
RefAST enclosingCode(const RefAST& root, const std::vector<int>& path);

// What the selected tree item of `frame` refers to, or the instruction
// chosen in its Code tab when there is one.
ItemTarget targetOfSelection(const CMainFrame* frame);

#endif
