#include "FileOpening.hpp"

#include "ArchiveLayout.hpp"
#include "ArchiveReader.hpp"
#include "CJClassSource.hpp"
#include "ClassPath.hpp"
#include "FolderListing.hpp"
#include "Text.hpp"

#include <cctype>
#include <filesystem>

bool isClassFilePath(const std::string& path)
{
    static const std::string suffix = ".class";
    if (path.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[path.size() - suffix.size() + i]);
        if (std::tolower(c) != suffix[i])
            return false;
    }
    return true;
}

bool isFolderPath(const std::string& path)
{
    std::error_code error;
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

ListedSources addClassSources(const std::string& path)
{
    ListedSources listed;
    if (isFolderPath(path)) {
        const std::string root = folderRootOf(path);
        addToClassPath(root);
        markOpenedFolder(root);
        for (const std::string& file : listFolderClassFiles(root)) {
            listed.names.push_back(dottedNameOfClassFile(file));
            listed.locations.push_back(root == "/" ? "/" + file : root + "/" + file);
        }
        return listed;
    }
    if (isClassFilePath(path)) {
        CJClassSource source;
        source.parseClassFile(path);
        listed.names.push_back(replaceChar(source.className(), '/', '.'));
        listed.locations.push_back(path);
        return listed;
    }
    std::vector<std::string> names;
    if (listArchiveClasses(path, names) == 0)
        return listed;
    addToClassPath(path);
    std::string name;
    for (const std::string& entry : names) {
        if (!listedEntryName(path, entry, name))
            continue;
        // The entry name less its ".class", with either separator as a dot.
        const std::string stem = name.substr(0, name.size() - 6);
        listed.names.push_back(replaceChar(replaceChar(stem, '\\', '.'), '/', '.'));
        listed.locations.push_back(entry);
    }
    return listed;
}

std::vector<std::string> openClassSources(const std::string& path)
{
    resetClassSources();
    return addClassSources(path).names;
}
