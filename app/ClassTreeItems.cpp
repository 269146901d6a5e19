/*
 * Maps items of the class tree to nodes of the parsed class and to what they refer to. An item's
 * path of child indexes from pathOf is walked down the syntax tree by nodeOfPath. targetOfNode
 * turns the node, parent and pool index found into a target, unless an instruction chosen in the
 * Code tab takes precedence.
 */
#include "ClassTreeItems.hpp"

#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "ClassFileTokenTypes.hpp"
#include "CodeListing.hpp"
#include "ConstantPoolView.hpp"

#include <QTreeWidgetItem>

#include <set>

using T = ClassFileTokenTypes;

ItemNode nodeOfPath(const RefAST& root, const std::vector<int>& path)
{
    ItemNode found;
    if (!root || path.empty())
        return found;
    RefAST node = root;
    // path[0] counts along the siblings of root, and each later entry counts along the children of
    // the node reached; a path past the tree's end leaves node null.
    for (int i = 0; node && i < path[0]; ++i)
        node = node->getNextSibling();
    for (std::size_t level = 1; node && level < path.size(); ++level) {
        found.parent = node;
        RefAST child = node->getFirstChild();
        for (int i = 0; child && i < path[level]; ++i)
            child = child->getNextSibling();
        node = child;
    }
    found.node = node;
    // Pool entries are numbered from 1, so the item at index 4 under the constant pool is entry 5.
    if (found.parent && found.parent->getType() == T::CONSTANT_POOL)
        found.poolIndex = path.back() + 1;
    return found;
}

bool isPoolIndexItem(const RefAST& node, const RefAST& parent)
{
    static const std::set<int> indexTypes = {
        T::NAME_AND_TYPE_INDEX, T::NAME,          T::TYPE,            T::SIGNATURE,        T::SIGNATURE_INDEX,
        T::STRING_INDEX,        T::VALUE_INDEX,   T::INNER_CLASS_NAME, T::ATTR_SOURCE_FILE, T::CLASS_INDEX,
        T::CLASS_INFO,          T::EXCEPTION_CLASS, T::CATCH_TYPE,    T::INNER_CLASS_INFO, T::OUTER_CLASS_INFO,
        T::REFERENCE_INDEX,     T::ATTR_CONSTANT_VALUE,
    };
    const int parentType = parent ? parent->getType() : 0;
    // A TYPE inside stack map locals or items is not a pool index.
    if (node->getType() == T::TYPE && (parentType == T::ATTR_STACK_MAP_LOCALS || parentType == T::ATTR_STACK_MAP_ITEMS))
        return false; // a verification type
    return indexTypes.count(node->getType()) > 0;
}

RefAST enclosingCode(const RefAST& root, const std::vector<int>& path)
{
    RefAST code;
    // Every prefix of the path is looked up, so the deepest Code attribute on the path wins.
    for (std::size_t length = 1; length <= path.size(); ++length) {
        const std::vector<int> prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(length));
        const RefAST node = nodeOfPath(root, prefix).node;
        if (node && node->getType() == T::ATTR_CODE)
            code = node;
    }
    return code;
}

std::vector<int> pathOf(QTreeWidgetItem* item)
{
    std::vector<int> path;
    // Each item's index among its parent's children, from the top down; a top-level item gives an
    // empty path.
    for (; item && item->parent(); item = item->parent())
        path.insert(path.begin(), item->parent()->indexOfChild(item));
    return path;
}

ItemTarget targetOfSelection(const CMainFrame* frame)
{
    COpcodeTree* tree = frame->opcodeTree();
    const RefAST root = tree->shownRoot();
    QTreeWidgetItem* item = tree->currentItem();
    if (!root || !item)
        return ItemTarget();
    const ConstantPoolView pool(root);
    const ItemNode found = nodeOfPath(root, pathOf(item));
    // An instruction chosen in the Code tab was chosen after the tree's item
    // (a new item takes the choice back), whichever item of the method that is.
    const CCodePane* code = frame->codeTabs()->codePane();
    // The instruction is taken only when a listing exists and one of its instructions is chosen.
    if (code->listing() && code->chosenInstruction())
        return targetOfInstruction(pool, code->listing()->instructions()[*code->chosenInstruction()]);
    return targetOfNode(pool, found.node, found.parent, found.poolIndex);
}
