#include "CJClassRecord.hpp"

#include "ArchiveLayout.hpp"
#include "CJClassSource.hpp"
#include "NestedArchive.hpp"
#include "Text.hpp"

void CJClassRecord::load(const std::string& listedName)
{
    // A nested archive's class is listed as "ENTRY!/DOTTED" and loads by its
    // name over the class path, on which its archive stands.
    const std::size_t nested = listedName.rfind(kNestedSeparator);
    const std::string listName = nested == std::string::npos ? listedName : listedName.substr(nested + 2);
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
    RefAST tree = source.loadClass(m_strClassName);
    m_strCacheKey = source.cacheKey();
    return tree;
}
