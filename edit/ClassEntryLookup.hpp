// Which entry of an archive a save writes a class into: the one the class
// sources read it from, and so the one the window shows and the JVM loads.
// The class is looked for as CJClassSource looks for it: under each of the
// archive's layout prefixes in turn (ArchiveLayout.hpp), by the archive's
// index (ArchiveIndex.hpp), where of several entries of one name the last
// in the central directory wins, and an entry named like a folder
// ("p/A.class/") counts only when there is no plain one.
#ifndef QUILLON_EDIT_CLASSENTRYLOOKUP_HPP
#define QUILLON_EDIT_CLASSENTRYLOOKUP_HPP

#include "ArchiveIndex.hpp"
#include "ZipRewrite.hpp"

#include <optional>
#include <string>

class ClassEntryLookup {
public:
    // `layout` is that of the bytes of the archive `archivePath` (a file,
    // or a nested archive opened before) as they are now; it must outlive
    // the lookup.
    ClassEntryLookup(const std::string& archivePath, const ZipLayout& layout);

    // The index in the layout's entries of the entry from which the class
    // `dottedName` (as the class list names it) is read; nothing when the
    // archive holds none, or its index and the layout disagree about where
    // that entry lies.
    std::optional<std::size_t> classEntry(const std::string& dottedName) const;

    // The same for the entry named `entryName` (the last of equal names).
    std::optional<std::size_t> namedEntry(const std::string& entryName) const;

private:
    std::optional<std::size_t> entryAt(const IndexedEntry& found) const;

    std::string m_archivePath;
    const ZipLayout& m_layout;
};

#endif
