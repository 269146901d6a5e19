#include "CorpusArchive.hpp"

#include <minizip/unzip.h>

#include <memory>

namespace {

struct ArchiveCloser {
    void operator()(void* archive) const { unzClose(archive); }
};

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

ByteVector readCurrentEntry(unzFile archive, const unz_file_info& info)
{
    ByteVector bytes(info.uncompressed_size);
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return {};
    const int read = bytes.empty() ? 0 : unzReadCurrentFile(archive, bytes.data(), static_cast<unsigned>(bytes.size()));
    unzCloseCurrentFile(archive);
    if (read < 0 || static_cast<std::size_t>(read) != bytes.size())
        return {};
    return bytes;
}

} // namespace

bool forEachClassEntry(const std::string& path,
                       const std::function<void(const std::string& name, const ByteVector& bytes)>& visit)
{
    std::unique_ptr<void, ArchiveCloser> archive(unzOpen(path.c_str()));
    if (!archive)
        return false;
    for (int status = unzGoToFirstFile(archive.get()); status == UNZ_OK; status = unzGoToNextFile(archive.get())) {
        unz_file_info info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo(archive.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            continue;
        if (endsWith(name, ".class"))
            visit(name, readCurrentEntry(archive.get(), info));
    }
    return true;
}
