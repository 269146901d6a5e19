#include "ArchiveIndex.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

struct ArchiveIndex {
    std::uintmax_t fileSize = 0;
    std::filesystem::file_time_type lastChange;
    std::unordered_map<std::string, unz64_file_pos> entries;
};

std::map<std::string, ArchiveIndex>& indexes()
{
    static std::map<std::string, ArchiveIndex> s_indexes;
    return s_indexes;
}

// The spelling under which two entry names are the same entry: ASCII case
// ignored, and '\\' taken for '/', since some Windows tools store entries
// with backslashes between the package parts and such entries are listed.
std::string entryKey(std::string name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    return name;
}

// One walk over the central directory; the first of several entries with
// the same key wins, as a walk from the start would find it.
void buildIndex(unzFile file, ArchiveIndex& index)
{
    std::vector<char> name(0x10000); // the longest name a zip entry can have, and its NUL
    for (int more = unzGoToFirstFile(file); more == UNZ_OK; more = unzGoToNextFile(file)) {
        unz_file_info64 info;
        unz64_file_pos position;
        if (unzGetCurrentFileInfo64(file, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK
            || unzGetFilePos64(file, &position) != UNZ_OK)
            break;
        const std::size_t length = std::min<std::size_t>(info.size_filename, name.size() - 1);
        index.entries.emplace(entryKey(std::string(name.data(), length)), position);
    }
}

} // namespace

bool locateIndexedEntry(unzFile file, const std::string& archivePath, const std::string& entryName)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(archivePath, error);
    const auto lastChange = std::filesystem::last_write_time(archivePath, error);
    if (error)
        return false;

    auto found = indexes().find(archivePath);
    if (found == indexes().end() || found->second.fileSize != size || found->second.lastChange != lastChange) {
        ArchiveIndex index;
        index.fileSize = size;
        index.lastChange = lastChange;
        buildIndex(file, index);
        found = indexes().insert_or_assign(archivePath, std::move(index)).first;
    }

    const auto entry = found->second.entries.find(entryKey(entryName));
    if (entry == found->second.entries.end())
        return false;
    unz64_file_pos position = entry->second;
    return unzGoToFilePos64(file, &position) == UNZ_OK;
}

void clearArchiveIndexes() { indexes().clear(); }
