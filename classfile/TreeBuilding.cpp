#include "TreeBuilding.hpp"

#include "SiblingLink.hpp"

namespace {

// The node, given its range before its first counted reference is made:
// one reference instead of a copy in and out of withRange.
RefAST ranged(ValueAST* node, ByteRange range)
{
    node->setByteRange(range);
    return RefAST(node);
}

} // namespace

RefAST shortNode(int type, std::uint16_t value, ByteRange range)
{
    return ranged(new ShortAST(type, value), range);
}

RefAST intNode(int type, std::int32_t value, ByteRange range)
{
    return ranged(new IntAST(type, value), range);
}

RefAST stringNode(int type, ByteRange range)
{
    return ranged(new StringAST(type, std::string()), range);
}

RefAST stringNode(int type, const std::string& value, ByteRange range)
{
    return ranged(new StringAST(type, value), range);
}

RefAST byteArrayNode(int type, const std::vector<unsigned char>& value, ByteRange range)
{
    return ranged(new ByteArrayAST(type, value), range);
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
        SiblingLink::of(m_last) = node.get();
    }
    m_last = node.get();
    for (antlr::AST* next = SiblingLink::next(m_last); next; next = SiblingLink::next(next))
        m_last = next;
}

RefAST withChildren(RefAST root, std::initializer_list<RefAST> children)
{
    ChildList list(root);
    for (const RefAST& child : children)
        list.append(child);
    return root;
}
