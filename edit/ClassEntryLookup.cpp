#include "ClassEntryLookup.hpp"

#include "ArchiveLayout.hpp"
#include "ClassNames.hpp"
#include "Text.hpp"

ClassEntryLookup::ClassEntryLookup(const std::string& archivePath, const ZipLayout& layout)
    : m_archivePath(archivePath)
{
    for (std::size_t i = 0; i < layout.entries.size(); ++i)
        m_entryAtCentralOffset.emplace(layout.entries[i].centralOffset - layout.base, i);
}

std::optional<std::size_t> ClassEntryLookup::entryAt(const IndexedEntry& found) const
{
    const auto entry = m_entryAtCentralOffset.find(found.position.pos_in_zip_directory);
    if (entry == m_entryAtCentralOffset.end())
        return std::nullopt;
    return entry->second;
}

std::optional<std::size_t> ClassEntryLookup::namedEntry(const std::string& entryName) const
{
    const std::optional<IndexedEntry> found = findIndexedEntry(m_archivePath, entryName);
    return found ? entryAt(*found) : std::nullopt;
}

std::optional<std::size_t> ClassEntryLookup::classEntry(const std::string& dottedName) const
{
    const std::string internalName = replaceChar(dottedName, '.', '/');
    if (!isLookupSafeClassName(internalName))
        return std::nullopt;
    const std::string entryName = archiveEntryNameOf(internalName);
    for (const std::string& prefix : classEntryPrefixesOf(m_archivePath))
        if (const std::optional<IndexedEntry> found = findIndexedEntry(m_archivePath, prefix + entryName))
            return entryAt(*found);
    return std::nullopt;
}
