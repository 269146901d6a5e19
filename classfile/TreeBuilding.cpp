#include "TreeBuilding.hpp"

RefAST shortNode(int type, std::uint16_t value, ByteRange range)
{
    return withRange(RefAST(new ShortAST(type, value)), range);
}

RefAST intNode(int type, std::int32_t value, ByteRange range)
{
    return withRange(RefAST(new IntAST(type, value)), range);
}

RefAST stringNode(int type, ByteRange range)
{
    return withRange(RefAST(new StringAST(type, std::string())), range);
}

RefAST stringNode(int type, const std::string& value, ByteRange range)
{
    return withRange(RefAST(new StringAST(type, value)), range);
}

RefAST byteArrayNode(int type, const std::vector<unsigned char>& value, ByteRange range)
{
    return withRange(RefAST(new ByteArrayAST(type, value)), range);
}

RefAST withRange(RefAST node, ByteRange range)
{
    static_cast<ValueAST*>(node.get())->setByteRange(range);
    return node;
}

void extendRange(const RefAST& node, std::uint32_t end)
{
    auto* value = static_cast<ValueAST*>(node.get());
    value->setByteRange({value->byteRange().start, end});
}

void ChildList::append(const RefAST& node)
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
    m_last = node.get();
    for (antlr::AST* next = m_last->getNextSibling().get(); next; next = next->getNextSibling().get())
        m_last = next;
}

RefAST withChildren(RefAST root, std::initializer_list<RefAST> children)
{
    ChildList list(root);
    for (const RefAST& child : children)
        list.append(child);
    return root;
}
