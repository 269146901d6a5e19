/*
 * Walks a zip archive with minizip and hands each entry whose name ends in .class, together with
 * its uncompressed bytes, to a callback. It also lists the archives that make up this machine's
 * class-file corpus. forEachZipClass reuses one byte buffer for every entry, so a visitor must
 * copy anything it keeps. A failed entry read marks the result false but the walk goes on, while a
 * failure to read entry info stops the walk.
 */
#include "ZipClasses.hpp"

#include <minizip/unzip.h>

#include <algorithm>
#include <filesystem>

namespace {

bool endsWithClass(const std::string& name)
{
    static const std::string suffix = ".class";
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool readCurrentEntry(unzFile file, std::size_t size, ByteVector& bytes)
{
    bytes.resize(size);
    if (unzOpenCurrentFile(file) != UNZ_OK)
        return false;
    std::size_t done = 0;
    // A read may return fewer bytes than asked, so this loops. Zero or a negative error ends it
    // early, and the done == size check then reports the short read.
    while (done < size) {
        const int n = unzReadCurrentFile(file, bytes.data() + done, static_cast<unsigned>(size - done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return unzCloseCurrentFile(file) == UNZ_OK && done == size;
}

} // namespace

bool forEachZipClass(const std::string& path,
                     const std::function<void(const std::string& name, const ByteVector& bytes)>& visit)
{
    unzFile file = unzOpen64(path.c_str());
    if (!file)
        return false;
    bool ok = true;
    ByteVector bytes;
    for (int more = unzGoToFirstFile(file); more == UNZ_OK; more = unzGoToNextFile(file)) {
        char name[4096];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(file, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        if (!endsWithClass(name))
            continue;
        if (!readCurrentEntry(file, static_cast<std::size_t>(info.uncompressed_size), bytes)) {
            ok = false;
            continue;
        }
        visit(name, bytes);
    }
    unzClose(file);
    return ok;
}

std::vector<std::string> corpusArchives()
{
    namespace fs = std::filesystem;
    std::vector<std::string> archives;
    std::error_code error;
    // With the error_code overload, a missing directory yields no entries instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/share/java", error)) {
        if (entry.path().extension() == ".jar" && !entry.is_symlink() && entry.is_regular_file())
            archives.push_back(entry.path().string());
    }
    // Directory iteration order is unspecified, so sorting gives the jars a stable order. The jmod
    // is appended after the sort.
    std::sort(archives.begin(), archives.end());
    for (const fs::directory_entry& jdk : fs::directory_iterator("/usr/lib/jvm", error)) {
        const fs::path jmod = jdk.path() / "jmods" / "java.base.jmod";
        if (!jdk.is_symlink() && fs::is_regular_file(jmod)) {
            archives.push_back(jmod.string());
            // Only the first JDK in iteration order that has a java.base.jmod is taken.
            break;
        }
    }
    return archives;
}
