#include "CJClassRecord.hpp"

#include "CJClassSource.hpp"
#include "Text.hpp"

void CJClassRecord::load(const std::string& listName)
{
    CJClassSource source;
    source.loadClass(listName);
    m_strClassName = replaceChar(source.className(), '/', '.');
}

RefAST CJClassRecord::syntaxTree()
{
    CJClassSource source;
    return source.loadClass(m_strClassName);
}
