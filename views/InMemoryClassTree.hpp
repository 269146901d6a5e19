// A ClassTreeTarget that keeps its items in memory: the tests compare
// against it, and the command-line tool prints it.
#ifndef QUILLON_VIEWS_INMEMORYCLASSTREE_HPP
#define QUILLON_VIEWS_INMEMORYCLASSTREE_HPP

#include "ClassTreeTarget.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class InMemoryClassTree : public ClassTreeTarget {
public:
    // One item as a reader of the tree sees it.
    // Rows compare by depth, label and expansion only.
    struct Row {
        Row(int rowDepth, std::string rowLabel, bool rowExpanded, std::string rowMeaning = {}, ByteRange rowRange = {})
            : depth(rowDepth), label(std::move(rowLabel)), expanded(rowExpanded), meaning(std::move(rowMeaning)),
              range(rowRange) {}

        int depth;          // 0 for a top-level item
        std::string label;
        bool expanded;
        std::string meaning;
        ByteRange range;
        bool operator==(const Row& other) const
        {
            return depth == other.depth && label == other.label && expanded == other.expanded;
        }
    };

    void deleteAllItems() override;
    // Throws std::out_of_range for a handle this tree did not hand out.
    ItemHandle insertItem(ItemHandle parent, const ClassTreeItem& item) override;
    void expandItem(ItemHandle item) override;
    ItemHandle rootHandle() const override { return 0; }

    std::size_t itemCount() const { return m_items.size(); }
    // Every item in pre-order: an item, then its children's subtrees in order.
    std::vector<Row> rows() const;
    // rows() as text: one label a line, indented by `indentWidth` blanks per level.
    std::string listing(int indentWidth = 2) const;

private:
    struct Item {
        ClassTreeItem content;
        bool expanded = false;
        std::vector<ItemHandle> children;
    };
    Item& itemAt(ItemHandle handle);

    // Handle h is m_items[h - 1]; the root's children live in m_topLevel.
    std::vector<Item> m_items;
    std::vector<ItemHandle> m_topLevel;
};

#endif
