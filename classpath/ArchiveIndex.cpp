#include "ArchiveIndex.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type lastChange;
    bool operator==(const FileStamp& other) const { return size == other.size && lastChange == other.lastChange; }
};

struct ArchiveIndex {
    FileStamp stamp;
    std::unordered_map<std::string, IndexedEntry> entries;
};

std::map<std::string, ArchiveIndex>& indexes()
{
    static std::map<std::string, ArchiveIndex> s_indexes;
    return s_indexes;
}

std::optional<FileStamp> stampOf(const std::string& path)
{
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    stamp.lastChange = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return stamp;
}

// The spelling under which two entry names are the same entry: ASCII case
// ignored, '\\' taken for '/' (some Windows tools store entries with
// backslashes between the package parts, and such entries are listed), and
// a '.' before ".class" taken for '/' (the class list turns both into '.').
std::string entryKey(std::string name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    static const std::string suffix = ".class";
    const bool isClass = name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (isClass)
        std::replace(name.begin(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()), '.', '/');
    return name;
}

// One walk over the central directory; the first of several entries with
// the same key wins, as a walk from the start would find it.
void buildIndex(unzFile file, ArchiveIndex& index)
{
    std::vector<char> name(0x10000); // the longest name a zip entry can have, and its NUL
    for (int more = unzGoToFirstFile(file); more == UNZ_OK; more = unzGoToNextFile(file)) {
        unz_file_info64 info;
        IndexedEntry entry;
        if (unzGetCurrentFileInfo64(file, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK
            || unzGetFilePos64(file, &entry.position) != UNZ_OK)
            break;
        entry.uncompressedSize = info.uncompressed_size;
        const std::size_t length = std::min<std::size_t>(info.size_filename, name.size() - 1);
        index.entries.emplace(entryKey(std::string(name.data(), length)), entry);
    }
}

// The index of the archive, built now when there is none or the file has
// changed since; null when the archive cannot be read.
const ArchiveIndex* currentIndex(const std::string& archivePath)
{
    const std::optional<FileStamp> stamp = stampOf(archivePath);
    if (!stamp)
        return nullptr;
    const auto found = indexes().find(archivePath);
    if (found != indexes().end() && found->second.stamp == *stamp)
        return &found->second;

    const unzFile file = unzOpen(archivePath.c_str());
    if (!file)
        return nullptr;
    ArchiveIndex index;
    index.stamp = *stamp;
    buildIndex(file, index);
    unzClose(file);
    return &indexes().insert_or_assign(archivePath, std::move(index)).first->second;
}

} // namespace

std::optional<IndexedEntry> findIndexedEntry(const std::string& archivePath, const std::string& entryName)
{
    const ArchiveIndex* index = currentIndex(archivePath);
    if (!index)
        return std::nullopt;
    const auto entry = index->entries.find(entryKey(entryName));
    if (entry == index->entries.end())
        return std::nullopt;
    return entry->second;
}

bool dropStaleArchiveIndexes()
{
    bool dropped = false;
    for (auto index = indexes().begin(); index != indexes().end();) {
        const std::optional<FileStamp> stamp = stampOf(index->first);
        if (stamp && *stamp == index->second.stamp) {
            ++index;
        } else {
            index = indexes().erase(index);
            dropped = true;
        }
    }
    return dropped;
}

void clearArchiveIndexes() { indexes().clear(); }
