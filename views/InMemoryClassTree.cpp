/*
 * Stores the items in one vector and addresses them by 1-based handles, which leaves handle 0 for
 * the root. Each item, like the top level, lists its children by handle. rows() replays them in
 * pre-order with an explicit stack whose height gives each row's depth.
 */
#include "InMemoryClassTree.hpp"

#include <stdexcept>
#include <utility>

void InMemoryClassTree::deleteAllItems()
{
    // Handles restart at 1 afterwards, so an old handle may name a new item.
    m_items.clear();
    m_topLevel.clear();
}

InMemoryClassTree::Item& InMemoryClassTree::itemAt(ItemHandle handle)
{
    // Handle 0 is the root, which has no Item of its own.
    if (handle == 0 || handle > m_items.size())
        throw std::out_of_range("InMemoryClassTree: unknown item handle " + std::to_string(handle));
    return m_items[handle - 1];
}

ClassTreeTarget::ItemHandle InMemoryClassTree::insertItem(ItemHandle parent, const ClassTreeItem& content)
{
    if (parent != rootHandle())
        itemAt(parent); // checks the handle before anything changes
    Item item;
    item.content = content;
    m_items.push_back(std::move(item));
    const ItemHandle handle = m_items.size();
    // Looked up only now: the push may have moved every item.
    (parent == rootHandle() ? m_topLevel : itemAt(parent).children).push_back(handle);
    return handle;
}

void InMemoryClassTree::expandItem(ItemHandle item)
{
    itemAt(item).expanded = true;
}

std::vector<InMemoryClassTree::Row> InMemoryClassTree::rows() const
{
    std::vector<Row> result;
    result.reserve(m_items.size());
    // Each level remembers its sibling list and how far it got.
    struct Level {
        const std::vector<ItemHandle>* siblings;
        std::size_t next;
    };
    std::vector<Level> stack{{&m_topLevel, 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.siblings->size()) {
            stack.pop_back();
            continue;
        }
        // The level advances before its children are pushed, so it resumes at the next sibling
        // once the subtree is done.
        const Item& item = m_items[(*level.siblings)[level.next++] - 1];
        result.push_back({static_cast<int>(stack.size()) - 1, item.content.label, item.expanded,
                          item.content.meaning, item.content.range});
        // The pointer stays valid because rows() is const, so m_items does not change during the
        // walk.
        stack.push_back({&item.children, 0});
    }
    return result;
}

std::string InMemoryClassTree::listing(int indentWidth) const
{
    std::string text;
    for (const Row& row : rows()) {
        text.append(static_cast<std::size_t>(row.depth * indentWidth), ' ');
        text += row.label;
        text += '\n';
    }
    return text;
}
