// Walking the window's class tree in tests: every item in order, and the
// byte range an item carries.
#ifndef QUILLON_TESTS_APP_TREEITEMS_HPP
#define QUILLON_TESTS_APP_TREEITEMS_HPP

#include "COpcodeTree.hpp"
#include "ValueAST.hpp"

#include <QTreeWidget>

#include <cstdint>
#include <vector>

// Every item of the tree in pre-order.
inline std::vector<QTreeWidgetItem*> allItems(const QTreeWidget& tree)
{
    std::vector<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> pending;
    for (int i = tree.topLevelItemCount() - 1; i >= 0; --i)
        pending.push_back(tree.topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        items.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
    return items;
}

inline ByteRange rangeOf(const QTreeWidgetItem* item)
{
    const QPoint range = item->data(0, COpcodeTree::kByteRangeRole).toPoint();
    return {static_cast<std::uint32_t>(range.x()), static_cast<std::uint32_t>(range.y())};
}

#endif
