#include "ClassEntryLookup.hpp"

#include "ArchiveIndex.hpp"
#include "ArchiveLayout.hpp"
#include "ClassNames.hpp"
#include "Text.hpp"

ClassEntryLookup::ClassEntryLookup(const std::string& archivePath, const ZipLayout& layout)
    : m_archivePath(archivePath)
{
    for (std::size_t i = 0; i < layout.entries.size(); ++i)
        m_entryAtCentralOffset.emplace(layout.entries[i].centralOffset - layout.base, i);
}

std::optional<std::size_t> ClassEntryLookup::namedEntry(const std::string& entryName) const
{
    const std::optional<IndexedEntry> found = findIndexedEntry(m_archivePath, entryName);
    if (!found)
        return std::nullopt;
    const auto entry = m_entryAtCentralOffset.find(found->position.pos_in_zip_directory);
    if (entry == m_entryAtCentralOffset.end())
        return std::nullopt;
    return entry->second;
}

std::optional<std::size_t> ClassEntryLookup::classEntry(const std::string& dottedName) const
{
    const std::string internalName = replaceChar(dottedName, '.', '/');
    if (!isLookupSafeClassName(internalName))
        return std::nullopt;
    const std::string entryName = archiveEntryNameOf(internalName);
    for (const std::string& prefix : classEntryPrefixesOf(m_archivePath))
        if (findIndexedEntry(m_archivePath, prefix + entryName))
            return namedEntry(prefix + entryName);
    return std::nullopt;
}
