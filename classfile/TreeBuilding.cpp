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

// The last of `node` and the siblings after it.
antlr::AST* lastSibling(antlr::AST* node)
{
    for (antlr::AST* next = SiblingLink::next(node); next; next = SiblingLink::next(next))
        node = next;
    return node;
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
    m_last = lastSibling(node.get());
}

RefAST withChildren(RefAST root, std::initializer_list<RefAST> children)
{
    // A ChildList's work without counting references to the parent and the
    // first child: the entries of pools and tables get their few children here.
    antlr::AST* last = nullptr;
    for (const RefAST& child : children) {
        if (!child)
            continue;
        if (last)
            SiblingLink::of(last) = child.get();
        else
            root->setFirstChild(child);
        last = lastSibling(child.get());
    }
    return root;
}
