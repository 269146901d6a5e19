#include "ClassEntryLookup.hpp"

#include "ArchiveLayout.hpp"
#include "ClassNames.hpp"
#include "Text.hpp"

#include <algorithm>

ClassEntryLookup::ClassEntryLookup(const std::string& archivePath, const ZipLayout& layout)
    : m_archivePath(archivePath), m_layout(layout)
{
}

std::optional<std::size_t> ClassEntryLookup::entryAt(const IndexedEntry& found) const
{
    // The archive's index knows an entry by where its central header lies,
    // counted as the archive's own offsets count (from the start of the
    // zip, past any bytes before it): the same place in the layout is the
    // same entry, whatever the names. The layout keeps the central
    // directory's order, so the places ascend.
    const std::uint64_t place = found.position.pos_in_zip_directory + m_layout.base;
    const auto entry = std::lower_bound(
        m_layout.entries.begin(), m_layout.entries.end(), place,
        [](const ZipEntryPlace& e, std::uint64_t at) { return e.centralOffset < at; });
    if (entry == m_layout.entries.end() || entry->centralOffset != place)
        return std::nullopt;
    return static_cast<std::size_t>(entry - m_layout.entries.begin());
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
