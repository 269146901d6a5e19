#include "FileSaving.hpp"

#include "ArchiveLayout.hpp"
#include "FileOpening.hpp"
#include "FolderListing.hpp"
#include "Text.hpp"
#include "ZipRewrite.hpp"

#include <filesystem>
#include <fstream>

namespace {

// In one read of the size the file has: a stream's character iterator took
// longer than the rest of a save.
bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(&bytes[0], size);
    return in.gcount() == size;
}

bool samePath(const std::string& a, const std::string& b)
{
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

// The class-list name of an archive entry, as File > Open lists it; "" for
// an entry that is not a listed class.
std::string listedClassName(const std::string& archivePath, const std::string& entryName)
{
    std::string listed;
    if (entryName.size() < 6 || entryName.compare(entryName.size() - 6, 6, ".class") != 0 ||
        !listedEntryName(archivePath, entryName, listed))
        return "";
    const std::string stem = listed.substr(0, listed.size() - 6);
    return replaceChar(replaceChar(stem, '\\', '.'), '/', '.');
}

std::string saveClassFile(const SaveRequest& request)
{
    if (request.classes.size() > 1)
        return "a class file holds one class";
    const bool inPlace = samePath(request.openedPath, request.targetPath);
    if (request.classes.empty()) {
        // Nothing edited: the file as it is, for Save As.
        std::string bytes;
        if (inPlace)
            return "";
        if (!readWholeFile(request.openedPath, bytes))
            return "cannot read " + request.openedPath;
        return writeFileSafely(request.targetPath, bytes.data(), bytes.size());
    }
    const ClassFileBytes& bytes = request.classes.begin()->second;
    return writeFileSafely(request.targetPath, bytes.data(), bytes.size(), inPlace ? &request.openedStamp : nullptr);
}

std::string saveArchive(const SaveRequest& request)
{
    if (fileStampOf(request.openedPath) != request.openedStamp)
        return request.openedPath + " changed since it was opened; nothing was saved";
    std::string archive;
    if (!readWholeFile(request.openedPath, archive))
        return "cannot read " + request.openedPath;
    std::string out, error;
    if (!archiveWithClasses(request.openedPath, archive, request.classes, out, error))
        return "cannot save " + request.openedPath + ": " + error;
    const bool inPlace = samePath(request.openedPath, request.targetPath);
    return writeFileSafely(request.targetPath, out.data(), out.size(), inPlace ? &request.openedStamp : nullptr);
}

std::string saveFolder(const SaveRequest& request)
{
    if (!samePath(request.openedPath, request.targetPath))
        return "a folder is saved in place; Save As is for class files and archives";
    const std::string root = folderRootOf(request.openedPath);
    std::map<std::string, std::string> files; // class name -> relative path, the first found
    for (const std::string& relative : listFolderClassFiles(root))
        files.emplace(dottedNameOfClassFile(relative), relative);
    for (const auto& [name, bytes] : request.classes) {
        const auto file = files.find(name);
        if (file == files.end())
            return "the folder " + root + " holds no class file for " + name;
        const std::string failure = writeFileSafely(root + "/" + file->second, bytes.data(), bytes.size());
        if (!failure.empty())
            return failure;
    }
    return "";
}

} // namespace

bool archiveWithClasses(const std::string& archivePath, const std::string& archive,
                        const std::map<std::string, ClassFileBytes>& classes, std::string& out, std::string& error)
{
    ZipLayout layout;
    if (!readZipLayout(archive, layout, error))
        return false;
    std::map<std::size_t, std::vector<unsigned char>> replacements;
    std::map<std::string, bool> found;
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        const std::string name = listedClassName(archivePath, layout.entries[i].name);
        const auto edited = classes.find(name);
        // Of several entries of one name the first is the one shown and edited.
        if (edited == classes.end() || found[name])
            continue;
        found[name] = true;
        replacements.emplace(i, edited->second);
    }
    for (const auto& [name, bytes] : classes) {
        (void)bytes;
        if (!found[name]) {
            error = "it holds no entry for " + name;
            return false;
        }
    }
    return rewriteZip(archive, layout, replacements, out, error);
}

std::string saveEditedClasses(const SaveRequest& request)
{
    if (isFolderPath(request.openedPath))
        return saveFolder(request);
    if (isClassFilePath(request.openedPath))
        return saveClassFile(request);
    return saveArchive(request);
}
