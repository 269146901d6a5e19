// Where each entry of an archive lies, found with one walk over the
// archive's central directory and kept until the class sources are reset.
//
// Without it every lookup walks the central directory from the start, so
// loading all the classes of a jar costs time in the square of its size,
// and every class missing from a jar (java/lang/Object, say) costs a whole
// walk. With it, a name that is not in the archive is answered without
// opening the archive at all. An index is rebuilt when the file's size or
// time of last change differs from when it was built.
//
// A name is looked up as the JDK's zip reader looks it up (what the JVM's
// class loaders ask): the entry of exactly that name, else of that name and
// a '/', and of several entries of equal names the last in the central
// directory. Only when neither exists are names matched as the viewer has
// always matched them: without regard to ASCII case, with '\\' taken for
// '/', and with every '.' before a final ".class" taken for '/' (the class
// list shows "r.Dot.class" as the class r.Dot, which is then looked for as
// "r/Dot.class").
#ifndef QUILLON_CLASSPATH_ARCHIVEINDEX_HPP
#define QUILLON_CLASSPATH_ARCHIVEINDEX_HPP

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the central directory says of an entry, kept so that reading it
// takes no second parse of its header.
struct IndexedEntry {
    unz64_file_pos position;          // for unzGoToFilePos64
    std::uint64_t uncompressedSize;   // as the central directory declares it
    std::uint64_t compressedSize;
    std::uint16_t compressionMethod;  // 0 stored, 8 deflated
    std::uint16_t flags;              // bit 0: encrypted
};

// The entry of the archive at `archivePath` that matches `entryName`, from
// the archive's index; the archive is opened only to build the index.
// Nothing when the archive holds no such entry or cannot be read.
std::optional<IndexedEntry> findIndexedEntry(const std::string& archivePath, const std::string& entryName);

// The stored name of the entry that findIndexedEntry finds for `entryName`
// only through the viewer's own readings (ASCII case, '\\' or '.' for '/'),
// which the JDK's zip reader would not find; "" when it finds the name
// itself, or nothing.
std::string entryFoundByOwnReading(const std::string& archivePath, const std::string& entryName);

constexpr std::size_t kMaxOpenArchives = 16;

// The archive held open with its index, positioned nowhere in particular;
// null when it has no index (findIndexedEntry builds it) or cannot be
// opened. It stays valid until the next call into this header.
unzFile indexedArchive(const std::string& archivePath);

// While a round is under way (rounds nest; the outermost counts), each
// archive's file is looked at (one stat) at most once to see whether it
// changed: a class and the classes it names are read as one snapshot, and
// a check of a jar of thousands of classes does not stat the jar for every
// super class. Outside a round every lookup looks at the file.
class ArchiveReadRound {
public:
    ArchiveReadRound();
    ~ArchiveReadRound();
    ArchiveReadRound(const ArchiveReadRound&) = delete;
    ArchiveReadRound& operator=(const ArchiveReadRound&) = delete;
};

// Drops the index of every archive that changed since its index was built;
// true when there was one. Whatever was concluded from those indexes (that a
// class is missing, say) no longer holds.
bool dropStaleArchiveIndexes();

// Drops every index; the class sources' reset calls it.
void clearArchiveIndexes();

#endif
