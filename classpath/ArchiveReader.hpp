// Reading .zip and .jar archives with minizip's unzip API: listing the class
// entries, and inflating one entry wholly into memory.
//
// Nothing here throws or prints: every failure (a missing or damaged
// archive, a missing entry, an entry over the size limit) is reported by the
// result alone.
#ifndef QUILLON_CLASSPATH_ARCHIVEREADER_HPP
#define QUILLON_CLASSPATH_ARCHIVEREADER_HPP

#include <cstddef>
#include <string>
#include <vector>

// Each listed name is read into a slot of this many bytes: at most 259 bytes
// of the entry's name and a terminating zero. Longer names are cut.
constexpr std::size_t kArchiveNameSlotSize = 260;

// The largest entry that is read. No real class file comes near it (the
// largest class on a typical system is a few hundred kilobytes); an entry
// that declares more is treated as unreadable, so a zip bomb or a lying
// header costs at most this much memory.
constexpr std::size_t kMaxArchiveEntrySize = 16u * 1024u * 1024u;

// The number of class entries (names ending in ".class", case-sensitive) of
// the archive at `archivePath`, whose name must end in one of the archive
// suffixes of isArchivePath (case-sensitive). When the count is positive, `names` is cleared and
// receives the entry names in central-directory order, duplicates included;
// when it is 0 (also for an unreadable archive), `names` is left untouched.
int listArchiveClasses(const std::string& archivePath, std::vector<std::string>& names);

// A copy of `text` with the bytes 'A' to 'Z' turned into 'a' to 'z'; every
// other byte, including those of 0x80 and above, is kept.
std::string foldToLowerAscii(const std::string& text);

// Reads the entry `entryName` of the archive at `archivePath` (opened under
// that spelling, a file or a nested archive), located as ArchiveIndex.hpp
// says: the name as the JDK's zip reader finds it, else without regard to
// ASCII case (an entry stored with '\\' in place of '/' is found as well);
// a local header that disagrees with the central directory is read past as
// the JVM reads it (LocalHeaderReading.hpp). It is inflated
// wholly into `bytes`. False, with `bytes` untouched, when the archive or
// the entry cannot be read, the entry is empty, declares more than
// `sizeLimit` bytes (at most kMaxArchiveEntrySize), or yields fewer bytes
// than it declares.
bool readArchiveEntryBytes(const std::string& archivePath, const std::string& entryName,
                           std::vector<unsigned char>& bytes, std::size_t sizeLimit = kMaxArchiveEntrySize);

// What reading entries has cost since the last reset: the archives opened to
// inflate an entry (a missing entry opens none), and the bytes inflated.
struct ArchiveReadStatistics {
    std::size_t entriesOpened = 0;
    std::size_t bytesInflated = 0;
};
ArchiveReadStatistics archiveReadStatistics();
void resetArchiveReadStatistics();

#endif
