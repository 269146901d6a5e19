#include "CJClassRecord.hpp"

#include "ArchiveLayout.hpp"
#include "CJClassSource.hpp"
#include "Text.hpp"

void CJClassRecord::load(const std::string& listName)
{
    CJClassSource source;
    source.loadClass(listName);
    m_strClassName = replaceChar(source.className(), '/', '.');
    // A multi-release jar's versioned class declares its base name: shown by
    // the entry's name it is the versioned class, not the base one.
    if (isVersionedEntryOf(replaceChar(listName, '.', '/'), source.className()))
        m_strClassName = listName;
}

RefAST CJClassRecord::syntaxTree()
{
    CJClassSource source;
    return source.loadClass(m_strClassName);
}
