#include "ConstantPoolView.hpp"

#include <cstring>

namespace {

bool hasTypeName(const RefAST& node, const char* name)
{
    const char* own = node ? node->typeName() : nullptr;
    return own && std::strcmp(own, name) == 0;
}

} // namespace

ConstantPoolView::ConstantPoolView(const RefAST& classRoot)
{
    for (RefAST node = classRoot; node; node = node->getNextSibling()) {
        if (!hasTypeName(node, "CONSTANT_POOL"))
            continue;
        if (const auto* count = dynamic_cast<const ShortAST*>(node.get()))
            m_count = count->getValue();
        m_entries.push_back(nullAST);
        for (RefAST entry = node->getFirstChild(); entry; entry = entry->getNextSibling())
            m_entries.push_back(hasTypeName(entry, "CONSTANT_CONTINUED") ? nullAST : entry);
        break;
    }
}

RefAST ConstantPoolView::entry(std::uint32_t index) const
{
    return index < m_entries.size() ? m_entries[index] : nullAST;
}

std::string ConstantPoolView::describe(std::uint32_t) const
{
    return std::string();
}

std::string ConstantPoolView::instructionComment(std::uint32_t) const
{
    return std::string();
}

bool ConstantPoolView::utf8At(std::uint32_t index, std::string& text) const
{
    text.clear();
    const RefAST node = entry(index);
    if (!hasTypeName(node, "CONSTANT_UTF8"))
        return false;
    text = node->getText();
    return true;
}

bool ConstantPoolView::classNameAt(std::uint32_t index, std::string& internalName) const
{
    internalName.clear();
    const RefAST node = entry(index);
    const auto* classEntry = dynamic_cast<const ShortAST*>(node.get());
    if (!classEntry || !hasTypeName(node, "CONSTANT_CLASS"))
        return false;
    return utf8At(classEntry->getValue(), internalName);
}
