#include "ArchiveIndex.hpp"

#include "ZipRecords.hpp"
#include "BlockCachedFile.hpp"
#include "NestedArchive.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const FileStamp& other) const
    {
        return size == other.size && seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

struct CloseArchive {
    void operator()(void* file) const { unzClose(file); }
};
using ArchiveHandle = std::unique_ptr<void, CloseArchive>;

struct ArchiveIndex {
    FileStamp stamp;
    std::uint64_t checkedInRound = 0; // the round whose stat found the file unchanged; 0 for none
    // By the name as stored, the last of equal names winning, as the JDK's
    // zip reader finds entries; then by the folded key of entryKey, for the
    // names that only the viewer's own reading finds.
    std::unordered_map<std::string, IndexedEntry> exact;
    std::unordered_map<std::string, IndexedEntry> folded;
    ArchiveHandle archive;            // open, or null
    std::uint64_t lastUse = 0;
};

std::map<std::string, ArchiveIndex>& indexes()
{
    static std::map<std::string, ArchiveIndex> s_indexes;
    return s_indexes;
}

int g_roundDepth = 0;
std::uint64_t g_round = 0;
std::uint64_t g_uses = 0;

// Size and time of last change with one stat.
// A nested archive changes with the file that holds it.
std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat status {};
    if (::stat(outermostFileOf(path).c_str(), &status) != 0)
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
                     static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

// Whether the file still is what the index was built from; stats it unless
// that was seen earlier in the current round.
bool isCurrent(const std::string& path, ArchiveIndex& index)
{
    if (g_roundDepth > 0 && index.checkedInRound == g_round)
        return true;
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp || !(*stamp == index.stamp))
        return false;
    index.checkedInRound = g_roundDepth > 0 ? g_round : 0;
    return true;
}

ArchiveHandle openArchive(const std::string& path)
{
    return ArchiveHandle(openAnyArchive(path));
}

// The indexes whose archive is open, at most kMaxOpenArchives: kept apart so
// that making room looks at those few, not at every index (an archive of
// thousands of nested archives has an index for each).
std::vector<ArchiveIndex*>& openIndexes()
{
    static std::vector<ArchiveIndex*> s_open;
    return s_open;
}

void noteOpened(ArchiveIndex& index)
{
    if (index.archive && std::find(openIndexes().begin(), openIndexes().end(), &index) == openIndexes().end())
        openIndexes().push_back(&index);
}

// Before an index is closed or erased.
void noteClosed(ArchiveIndex& index)
{
    openIndexes().erase(std::remove(openIndexes().begin(), openIndexes().end(), &index), openIndexes().end());
}

// Closes the least recently used archives until fewer than the most allowed
// are open, so that one more may be.
void makeRoomForAnOpenArchive()
{
    while (openIndexes().size() >= kMaxOpenArchives) {
        ArchiveIndex* leastRecent = *std::min_element(
            openIndexes().begin(), openIndexes().end(),
            [](const ArchiveIndex* a, const ArchiveIndex* b) { return a->lastUse < b->lastUse; });
        noteClosed(*leastRecent);
        leastRecent->archive.reset();
    }
}

// The spelling under which two entry names are the same entry: ASCII case
// ignored, '\\' taken for '/' (some Windows tools store entries with
// backslashes between the package parts, and such entries are listed), a
// '.' before ".class" taken for '/' (the class list turns both into '.'),
// and the '/' that ends a class entry named like a folder dropped.
std::string entryKey(std::string name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    static const std::string folderSuffix = ".class/";
    if (name.size() >= folderSuffix.size()
        && name.compare(name.size() - folderSuffix.size(), folderSuffix.size(), folderSuffix) == 0)
        name.pop_back();
    static const std::string suffix = ".class";
    const bool isClass = name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (isClass)
        std::replace(name.begin(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()), '.', '/');
    return name;
}

// One walk over the central directory. Of equal names the last wins, as in
// the JDK's zip reader (its hash chains put the later entry first); under
// the folded key an entry named like a folder never displaces a plain one.
void buildIndex(unzFile file, ArchiveIndex& index)
{
    // The longest name a zip entry can have, and its NUL; left unfilled, as
    // an archive of thousands of nested archives reads one per archive.
    const std::unique_ptr<char[]> name(new char[zip::kNameBufferSize]);
    for (int more = unzGoToFirstFile(file); more == UNZ_OK; more = unzGoToNextFile(file)) {
        unz_file_info64 info;
        IndexedEntry entry;
        if (unzGetCurrentFileInfo64(file, &info, name.get(), static_cast<uLong>(zip::kNameBufferSize), nullptr, 0,
                                    nullptr, 0) != UNZ_OK
            || unzGetFilePos64(file, &entry.position) != UNZ_OK)
            break;
        entry.uncompressedSize = info.uncompressed_size;
        entry.compressedSize = info.compressed_size;
        entry.compressionMethod = static_cast<std::uint16_t>(info.compression_method);
        entry.flags = static_cast<std::uint16_t>(info.flag);
        const std::size_t length = std::min<std::size_t>(info.size_filename, zip::kNameBufferSize - 1);
        std::string stored(name.get(), length);
        const bool folderNamed = !stored.empty() && stored.back() == '/';
        if (folderNamed)
            index.folded.emplace(entryKey(stored), entry);
        else
            index.folded.insert_or_assign(entryKey(stored), entry);
        index.exact.insert_or_assign(std::move(stored), entry);
    }
}

// The index of the archive, built now when there is none or the file has
// changed since; null when the archive cannot be read.
ArchiveIndex* currentIndex(const std::string& archivePath)
{
    const auto found = indexes().find(archivePath);
    if (found != indexes().end()) {
        if (isCurrent(archivePath, found->second))
            return &found->second;
        noteClosed(found->second);
        indexes().erase(found);
    }

    const std::optional<FileStamp> stamp = stampOf(archivePath);
    if (!stamp)
        return nullptr;
    makeRoomForAnOpenArchive();
    ArchiveHandle archive = openArchive(archivePath);
    if (!archive)
        return nullptr;
    ArchiveIndex index;
    index.stamp = *stamp;
    index.checkedInRound = g_roundDepth > 0 ? g_round : 0;
    buildIndex(archive.get(), index);
    index.archive = std::move(archive);
    index.lastUse = ++g_uses;
    ArchiveIndex& stored = indexes().insert_or_assign(archivePath, std::move(index)).first->second;
    noteOpened(stored);
    return &stored;
}

} // namespace

std::optional<IndexedEntry> findIndexedEntry(const std::string& archivePath, const std::string& entryName)
{
    ArchiveIndex* index = currentIndex(archivePath);
    if (!index)
        return std::nullopt;
    // As the JDK's ZipFile.getEntry: the name, else the name and a '/'.
    auto entry = index->exact.find(entryName);
    if (entry != index->exact.end())
        return entry->second;
    entry = index->exact.find(entryName + "/");
    if (entry != index->exact.end())
        return entry->second;
    entry = index->folded.find(entryKey(entryName));
    if (entry == index->folded.end())
        return std::nullopt;
    return entry->second;
}

std::string entryFoundByOwnReading(const std::string& archivePath, const std::string& entryName)
{
    ArchiveIndex* index = currentIndex(archivePath);
    if (!index || index->exact.count(entryName) || index->exact.count(entryName + "/"))
        return "";
    const auto entry = index->folded.find(entryKey(entryName));
    if (entry == index->folded.end())
        return "";
    // Rare, so the name is read again rather than kept for every entry.
    unzFile file = indexedArchive(archivePath);
    unz64_file_pos position = entry->second.position;
    unz_file_info64 info;
    const std::unique_ptr<char[]> name(new char[zip::kNameBufferSize]);
    if (!file || unzGoToFilePos64(file, &position) != UNZ_OK
        || unzGetCurrentFileInfo64(file, &info, name.get(), static_cast<uLong>(zip::kNameBufferSize), nullptr, 0, nullptr, 0)
               != UNZ_OK)
        return "";
    return std::string(name.get(), std::min<std::size_t>(info.size_filename, zip::kNameBufferSize - 1));
}

unzFile indexedArchive(const std::string& archivePath)
{
    const auto found = indexes().find(archivePath);
    if (found == indexes().end())
        return nullptr;
    ArchiveIndex& index = found->second;
    if (!index.archive) {
        makeRoomForAnOpenArchive();
        index.archive = openArchive(archivePath);
        noteOpened(index);
    }
    index.lastUse = ++g_uses;
    return index.archive.get();
}

ArchiveReadRound::ArchiveReadRound()
{
    if (g_roundDepth++ == 0)
        ++g_round;
}

ArchiveReadRound::~ArchiveReadRound() { --g_roundDepth; }

bool dropStaleArchiveIndexes()
{
    // Within a round every archive is looked at once: after one walk over
    // them all, the indexes built since are current by construction.
    static std::uint64_t s_walkedInRound = 0;
    if (g_roundDepth > 0 && s_walkedInRound == g_round)
        return false;
    bool dropped = false;
    for (auto index = indexes().begin(); index != indexes().end();) {
        if (isCurrent(index->first, index->second)) {
            ++index;
        } else {
            noteClosed(index->second);
            index = indexes().erase(index);
            dropped = true;
        }
    }
    if (g_roundDepth > 0)
        s_walkedInRound = g_round;
    return dropped;
}

void clearArchiveIndexes()
{
    openIndexes().clear();
    indexes().clear();
}
