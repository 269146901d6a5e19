/*
 * Turns a chosen path into class-list entries and class path roots, choosing by kind. A folder is
 * walked for class files, a name ending in .class is parsed as one class, and anything else is
 * read as an archive whose nested archives are opened recursively. addClassSources does the work
 * and fills names and locations as parallel vectors, one location per name. openClassSources and
 * openFolderSources reset the class sources first, so calling them discards what earlier opens
 * added; openFolderSources only registers the root and leaves the listing to its caller.
 */
#include "FileOpening.hpp"

#include "ArchiveClassEntries.hpp"
#include "ArchiveReader.hpp"
#include "CJClassSource.hpp"
#include "ClassPath.hpp"
#include "FolderListing.hpp"
#include "NestedArchive.hpp"
#include "ParserSupport.hpp"
#include "Text.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>

bool isClassFilePath(const std::string& path)
{
    static const std::string suffix = ".class";
    if (path.size() < suffix.size())
        return false;
    // Compares the last six characters against the lowercase suffix after lowering each, so
    // "A.CLASS" and "a.Class" both count, while ".clas" is rejected by the size check above.
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        // The cast keeps std::tolower away from negative char values, which it does not accept.
        const unsigned char c = static_cast<unsigned char>(path[path.size() - suffix.size() + i]);
        if (std::tolower(c) != suffix[i])
            return false;
    }
    return true;
}

bool isFolderPath(const std::string& path)
{
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

std::string openFolderSources(const std::string& folder)
{
    resetClassSources();
    const std::string root = folderRootOf(folder);
    addToClassPath(root);
    markOpenedFolder(root);
    return root;
}

namespace {

// Lists the classes of the archives nested in `archivePath` (entry names in
// `archives`), and those nested in them, as "ENTRY!/DOTTED"; `shownPrefix`
// is what leads to `archivePath` from the opened file ("" at the top).
void addNestedArchives(const std::string& archivePath, const std::string& shownPrefix,
                       const std::vector<std::string>& archives, ListedSources& listed)
{
    for (const std::string& entry : archives) {
        // Every class listed from this nested archive is shown with this prefix, and deeper
        // archives extend it, so each name records the chain of entries that leads to it.
        const std::string shown = shownPrefix + entry + kNestedSeparator;
        std::string nestedPath, problem;
        if (!openNestedArchive(archivePath, entry, nestedPath, problem)) {
            listed.disagreements.push_back(shownPrefix + entry + ": " + problem);
            continue;
        }
        ArchiveClassEntries inner = listClassEntries(nestedPath);
        for (const std::string& clause : inner.disagreements)
            listed.disagreements.push_back(shownPrefix + entry + ": " + clause);
        // Only a nested archive that lists classes goes on the class path and into roots, so roots
        // follow the lookup order: outer archive first, then nested ones in entry order.
        if (!inner.names.empty()) {
            addToClassPath(nestedPath);
            listed.roots.push_back(nestedPath);
        }
        for (std::size_t i = 0; i < inner.names.size(); ++i) {
            listed.names.push_back(shown + inner.names[i]);
            listed.locations.push_back(shown + inner.locations[i]);
        }
        // The recursion ends because openNestedArchive refuses archives beyond kMaxNestingLevels
        // and beyond kMaxNestedArchives in all.
        addNestedArchives(nestedPath, shown, inner.archives, listed);
    }
}

} // namespace

ListedSources addClassSources(const std::string& path)
{
    ListedSources listed;
    if (isFolderPath(path)) {
        const std::string root = folderRootOf(path);
        addToClassPath(root);
        markOpenedFolder(root);
        listed.roots.push_back(root);
        for (const std::string& file : listFolderClassFiles(root)) {
            listed.names.push_back(dottedNameOfClassFile(file));
            // A root of "/" would otherwise give "//p/K.class".
            listed.locations.push_back(root == "/" ? "/" + file : root + "/" + file);
        }
        return listed;
    }
    if (isClassFilePath(path)) {
        CJClassSource source;
        // When the parse fails className() is "", so an empty name is listed and no package root
        // is looked for.
        source.parseClassFile(path);
        listed.names.push_back(replaceChar(source.className(), '/', '.'));
        listed.locations.push_back(path);
        std::string packageRoot;
        if (!source.className().empty() && packageRootOf(path, source.className(), packageRoot))
            listed.roots.push_back(packageRoot);
        return listed;
    }
    ArchiveClassEntries entries = listClassEntries(path);
    listed.disagreements = std::move(entries.disagreements);
    if (!entries.names.empty())
        addToClassPath(path);
    listed.names = std::move(entries.names);
    listed.locations = std::move(entries.locations);
    listed.roots.push_back(path);
    // While this lives, the reads of all nested archives below `path` share one open handle on the
    // outer file; it is released on return, after the recursion.
    const KeptArchiveFile kept(path);
    addNestedArchives(path, "", entries.archives, listed);
    return listed;
}

std::vector<std::string> openClassSources(const std::string& path)
{
    resetClassSources();
    return addClassSources(path).names;
}

bool readClassFileBytes(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so the size <= 0 test also catches an unreadable size, and the
    // limit keeps the buffer no larger than an archive entry may be.
    if (size <= 0 || static_cast<std::size_t>(size) > kMaxArchiveEntrySize)
        return false;
    in.seekg(0);
    bytes.resize(static_cast<std::size_t>(size));
    // The stream converts to true only when all `size` bytes were read.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}
