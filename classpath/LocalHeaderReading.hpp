// Reading an entry's data the way the JDK's zip reader does: everything
// that matters (sizes, method) from the central directory, and from the
// local header only its signature and the lengths that say where the data
// begins.
//
// minizip refuses an entry whose local header disagrees with the central
// directory (another method, other sizes or checksum, a name of another
// length); the JVM loads such an entry, so the class sources read it with
// this when minizip will not. Archives whose central directory needs zip64
// fields are left to minizip alone.
#ifndef QUILLON_CLASSPATH_LOCALHEADERREADING_HPP
#define QUILLON_CLASSPATH_LOCALHEADERREADING_HPP

#include "ArchiveIndex.hpp"

#include <cstdint>
#include <string>
#include <vector>

// Where the entry's data begins in the archive `archivePath` (a file or a
// nested archive, NestedArchive.hpp); false when the headers cannot be read.
bool entryDataOffset(const std::string& archivePath, const IndexedEntry& entry, std::uint64_t& offset);

// The entry's data, stored or inflated, into `bytes`; false (bytes
// untouched) when the headers cannot be found or read, the method is
// neither stored nor deflated, the entry is encrypted, or the data does not
// give exactly the size the central directory declares.
bool readEntryPastLocalHeader(const std::string& archivePath, const IndexedEntry& entry,
                              std::vector<unsigned char>& bytes);

#endif
