/*
 * Renders a syntax tree as one line. dumpTree walks a sibling chain, and dumpNode adds a node's
 * children in parentheses by calling back into dumpTree, so the recursion goes as deep as the tree
 * does.
 */
#include "TreeDump.hpp"

std::string dumpNode(RefAST node)
{
    std::string out = std::string(node->typeName()) + ":" + node->getText();
    if (RefAST child = node->getFirstChild())
        out += "(" + dumpTree(child) + ")";
    return out;
}

std::string dumpTree(RefAST node)
{
    std::string out;
    for (; node; node = node->getNextSibling()) {
        if (!out.empty())
            out += " ";
        out += dumpNode(node);
    }
    return out;
}

RefAST childAt(RefAST node, int n)
{
    RefAST child = node ? node->getFirstChild() : RefAST();
    // n-- > 0 takes n steps, so n 0 or any negative n gives the first child, and running past the
    // last sibling gives null.
    while (child && n-- > 0)
        child = child->getNextSibling();
    return child;
}

int childCount(RefAST node)
{
    int n = 0;
    for (RefAST child = node->getFirstChild(); child; child = child->getNextSibling())
        ++n;
    return n;
}
