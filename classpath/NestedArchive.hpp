// Archives inside archives: a Spring Boot jar's BOOT-INF/lib/*.jar, a web
// archive's WEB-INF/lib/*.jar, any .jar, .zip or .war entry. Each is named
// by its outer archive's name, "!/" and its entry name
// ("app.jar!/BOOT-INF/lib/guava.jar") and read through minizip like a file:
// a stored entry in place, from the outer file, without a copy; a deflated
// one inflated once, into memory, within a budget shared by all of them.
//
// Nesting stops at kMaxNestingLevels; a nested archive over the budget is
// not opened (its reason is returned). An archive nested in itself through
// equal bytes only repeats its own entries down to the last level, so the
// levels and the budget bound it as they bound a zip bomb.
#ifndef QUILLON_CLASSPATH_NESTEDARCHIVE_HPP
#define QUILLON_CLASSPATH_NESTEDARCHIVE_HPP

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* kNestedSeparator = "!/";
constexpr int kMaxNestingLevels = 3;
// Inflated nested archives held together at most.
constexpr std::uint64_t kMaxNestedArchiveBytes = 256u * 1024u * 1024u;
// Nested archives open together at most.
constexpr std::size_t kMaxNestedArchives = 16384;

// Whether the entry name is that of a nested archive (.jar, .zip, .war).
bool isNestedArchiveEntry(const std::string& entryName);

// Opens the entry `entryName` of the archive `outerPath` (a file, or a
// nested archive opened before) as a nested archive and names it in
// `nestedPath`. False with the reason in `problem` when it cannot be read,
// is encrypted or neither stored nor deflated, lies deeper than the levels
// allow or would pass the budget.
bool openNestedArchive(const std::string& outerPath, const std::string& entryName, std::string& nestedPath,
                       std::string& problem);

// How deep `path` lies: 0 for a file, 1 for an archive in it, ...
int nestingLevelOf(const std::string& path);

// Whether `path` names a nested archive opened since the last reset.
bool isNestedArchivePath(const std::string& path);

// The file that holds `path` (itself for a file).
std::string outermostFileOf(const std::string& path);

// minizip over `path`, a file or a nested archive; null when it cannot be read.
unzFile openAnyArchive(const std::string& path);

// `count` bytes at `offset` of the archive `path` (file or nested); false
// when they are not all there.
bool readArchiveBytesAt(const std::string& path, std::uint64_t offset, unsigned char* to, std::size_t count);
// While one lives, the reads of readArchiveBytesAt from the file `filePath`
// share one open file and the blocks it keeps: opening thousands of nested
// archives reads a few headers of the outer file for each, which would
// otherwise open the file and fetch its blocks anew every time.
class KeptArchiveFile {
public:
    explicit KeptArchiveFile(const std::string& filePath);
    ~KeptArchiveFile();
    KeptArchiveFile(const KeptArchiveFile&) = delete;
    KeptArchiveFile& operator=(const KeptArchiveFile&) = delete;

private:
    bool m_keeps;
};

// The archive's size in bytes, or nothing.
bool archiveSizeOf(const std::string& path, std::uint64_t& size);

// Forgets every nested archive and frees what they hold; the class sources'
// reset calls it.
void clearNestedArchives();

#endif
