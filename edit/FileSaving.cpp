/*
 * Saves edited classes by the kind of the opened path: a folder, a loose class file, or otherwise
 * an archive. Each kind checks what it can before writing, then writes through writeFileSafely,
 * handing over the stamp taken at open (or at the check) only when the file written is the one
 * read, and null for a new Save As target. Every function returns "" on success and a message
 * otherwise.
 */
#include "FileSaving.hpp"

#include "ClassNames.hpp"
#include "FileOpening.hpp"
#include "FolderListing.hpp"
#include "Platform.hpp"
#include "Text.hpp"
#include "ZipRewrite.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// In one read of the size the file has: a stream's character iterator took
// longer than the rest of a save.
bool readWholeFile(const std::string& path, std::string& bytes)
{
    // Opened positioned at the end, so tellg gives the size; an empty file reads as true with no
    // bytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(&bytes[0], size);
    // A file that shrank between tellg and read gives a short count and false.
    return in.gcount() == size;
}

bool samePath(const std::string& a, const std::string& b)
{
    std::error_code error;
    // The error_code overload does not throw; it gives false when either path does not exist, as
    // for a new Save As target.
    return a == b || std::filesystem::equivalent(a, b, error);
}

std::string saveClassFile(const SaveRequest& request)
{
    if (request.classes.size() > 1)
        return "a class file holds one class";
    const bool inPlace = samePath(request.openedPath, request.targetPath);
    if (request.classes.empty()) {
        // Nothing edited: the file as it is, for Save As.
        std::string bytes;
        // Save in place with nothing edited has nothing to write and succeeds.
        if (inPlace)
            return "";
        if (!readWholeFile(request.openedPath, bytes))
            return "cannot read " + request.openedPath;
        return writeFileSafely(request.targetPath, bytes.data(), bytes.size());
    }
    const ClassFileBytes& bytes = request.classes.begin()->second;
    // Only the opened file gets its stamp; a different target is written with none.
    return writeFileSafely(request.targetPath, bytes.data(), bytes.size(), inPlace ? &request.openedStamp : nullptr);
}

std::string saveArchive(const SaveRequest& request)
{
    // The stamp check comes before reading, so an archive changed on disk since opening refuses
    // the whole save before anything is built.
    if (fileStampOf(request.openedPath) != request.openedStamp)
        return request.openedPath + " changed since it was opened; nothing was saved";
    std::string archive;
    if (!readWholeFile(request.openedPath, archive))
        return "cannot read " + request.openedPath;
    std::string out, error;
    if (!archiveWithClasses(request.openedPath, archive, request.classes, out, error, request.unsign))
        return "cannot save " + request.openedPath + ": " + error;
    const bool inPlace = samePath(request.openedPath, request.targetPath);
    return writeFileSafely(request.targetPath, out.data(), out.size(), inPlace ? &request.openedStamp : nullptr);
}

// Every changed class file is checked before any is written, so that a
// class another program changed (a build, say) stops the save whole.
std::string saveFolder(const SaveRequest& request)
{
    // Folders can only be saved in place.
    if (!samePath(request.openedPath, request.targetPath))
        return "a folder is saved in place; Save As is for class files and archives";
    const std::string root = folderRootOf(request.openedPath);
    struct Planned {
        std::string path;
        FileStamp stamp;
        const ClassFileBytes* bytes;
    };
    std::vector<Planned> planned;
    for (const auto& [name, bytes] : request.classes) {
        // Where the class sources read the class from.
        const std::string path = root + kDirectorySeparator + relativeClassPathOf(replaceChar(name, '.', '/'));
        // A class with no record of its read bytes cannot be checked and stops the save.
        const auto read = request.asRead.find(name);
        if (read == request.asRead.end())
            return "cannot tell whether " + path + " changed since it was read; nothing was saved";
        const FileStamp stamp = fileStampOf(path);
        std::string now;
        // The size check comes first because the three-iterator std::equal reads as many bytes of
        // the recorded copy as the file now has; bytes are compared as unsigned char, since the
        // file was read into chars.
        if (!stamp.exists || !readWholeFile(path, now) || now.size() != read->second.size() ||
            !std::equal(now.begin(), now.end(), read->second.begin(),
                        [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
            return path + " changed since it was read; nothing was saved";
        // The stamp taken during the check goes with the write; the pointer is into
        // request.classes, which outlives this call.
        planned.push_back({path, stamp, &bytes});
    }
    // Second pass: writes happen only after every class passed its check, but a failure here
    // leaves the files written before it.
    for (const Planned& file : planned) {
        const std::string failure = writeFileSafely(file.path, file.bytes->data(), file.bytes->size(), &file.stamp);
        if (!failure.empty())
            return failure;
    }
    return "";
}

} // namespace

std::string saveEditedClasses(const SaveRequest& request)
{
    // A folder is tested first, then a class file; anything else is handled as an archive.
    if (isFolderPath(request.openedPath))
        return saveFolder(request);
    if (isClassFilePath(request.openedPath))
        return saveClassFile(request);
    return saveArchive(request);
}
