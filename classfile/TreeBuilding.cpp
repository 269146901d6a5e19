#include "TreeBuilding.hpp"

void ChildList::append(RefAST node)
{
    if (!node)
        return;
    if (!m_last) {
        m_first = node;
        if (m_parent)
            m_parent->setFirstChild(node);
    } else {
        m_last->setNextSibling(node);
    }
    m_last = node;
    while (RefAST next = m_last->getNextSibling())
        m_last = next;
}

RefAST withChildren(RefAST root, std::initializer_list<RefAST> children)
{
    ChildList list(root);
    for (const RefAST& child : children)
        list.append(child);
    return root;
}
