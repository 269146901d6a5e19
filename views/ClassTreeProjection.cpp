/*
 * Turns a syntax tree into tree items. ShowClass clears the target, adds a top item spanning the
 * class file, and hands each top-level node to InsertNode. InsertNode walks that node's subtree
 * depth-first with its own stack, inserting each node under its parent's item before any of the
 * node's children. Labels come from nodeItemLabel, byte ranges come from nodes that are ValueASTs,
 * and meanings come from the optional ClassMeanings, looked up with the node's parent and the
 * number the node got.
 */
#include "ClassTreeProjection.hpp"

#include "ClassMeanings.hpp"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kConstantPoolTypeName[] = "CONSTANT_POOL";

bool numbersItsChildren(const antlr::RefAST& node)
{
    // Compared by exact spelling; a node without a type name never numbers its children.
    const char* name = node->typeName();
    return name && std::strcmp(name, kConstantPoolTypeName) == 0;
}

// One level of the walk: the next child to insert under `parentItem`, and
// the number it gets (0 when the parent numbers nothing).
struct PendingChildren {
    antlr::RefAST parent;
    antlr::RefAST next;
    ClassTreeTarget::ItemHandle parentItem;
    int nextNumber;
};

// The item of `node`, a child of `parent`: its label, its bytes, and its
// meaning when `meanings` is given.
ClassTreeItem nodeItem(int index, const antlr::RefAST& node, const antlr::RefAST& parent,
                       const ClassMeanings* meanings)
{
    ClassTreeItem item;
    item.label = nodeItemLabel(index, node);
    if (const auto* value = dynamic_cast<const ValueAST*>(node.get()))
        item.range = value->byteRange();
    if (meanings)
        item.meaning = meanings->meaningOf(node, parent, index);
    return item;
}

} // namespace

std::string classItemLabel(const std::string& className)
{
    return "Byte Code of Class \"" + className + "\"";
}

std::string nodeItemLabel(int index, antlr::RefAST node)
{
    std::string label;
    // -1 means no number; any other index, such as 3, gives the prefix "[000003]:", zero-padded to
    // six digits.
    if (index != -1) {
        char number[32];
        std::snprintf(number, sizeof number, "[%06d]:", index);
        label = number;
    }
    if (const char* name = node->typeName())
        label += name;
    // The colon is added even when there is no type name, so a nameless node with text "x" reads
    // ":x".
    label += ':';
    label += node->getText();
    return label;
}

void InsertNode(ClassTreeTarget& target, int index, ClassTreeTarget::ItemHandle parentItem,
                antlr::RefAST node, const ClassMeanings* meanings)
{
    if (!node)
        return;
    std::vector<PendingChildren> stack;
    const ClassTreeTarget::ItemHandle item =
        target.insertItem(parentItem, nodeItem(index, node, antlr::nullAST, meanings));
    stack.push_back({node, node->getFirstChild(), item, numbersItsChildren(node) ? 1 : 0});

    while (!stack.empty()) {
        PendingChildren& level = stack.back();
        if (!level.next) {
            stack.pop_back();
            continue;
        }
        const antlr::RefAST child = level.next;
        level.next = child->getNextSibling();
        // The post-increment numbers a CONSTANT_POOL's children 1, 2, 3 in sibling order; a level
        // that started at 0 stays at 0, so its children get -1.
        const int number = level.nextNumber ? level.nextNumber++ : -1;
        const ClassTreeTarget::ItemHandle childItem =
            target.insertItem(level.parentItem, nodeItem(number, child, level.parent, meanings));
        // `level` may dangle after this push; it is not used again.
        stack.push_back({child, child->getFirstChild(), childItem, numbersItsChildren(child) ? 1 : 0});
    }
}

void ShowClass(ClassTreeTarget& target, antlr::RefAST root, const std::string& className,
               const ClassMeanings* meanings)
{
    // Clearing comes first, so every earlier handle is invalid even when there is nothing to show.
    target.deleteAllItems();
    if (!root)
        return;
    ClassTreeItem topItem;
    topItem.label = classItemLabel(className);
    topItem.range = coverOfSiblings(root); // the whole class file
    const ClassTreeTarget::ItemHandle top = target.insertItem(target.rootHandle(), topItem);
    // Each top-level node is unnumbered and gets its meaning without a parent.
    for (antlr::RefAST node = root; node; node = node->getNextSibling())
        InsertNode(target, -1, top, node, meanings);
    target.expandItem(top);
}
