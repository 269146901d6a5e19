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

std::vector<std::string> openClassSources(const std::string& path)
{
    std::vector<std::string> items;
    if (isFolderPath(path)) {
        for (const std::string& file : listFolderClassFiles(openFolderSources(path)))
            items.push_back(dottedNameOfClassFile(file));
        return items;
    }
    resetClassSources();
    if (isClassFilePath(path)) {
        CJClassSource source;
        source.parseClassFile(path);
        items.push_back(replaceChar(source.className(), '/', '.'));
        return items;
    }
    std::vector<std::string> names;
    if (listArchiveClasses(path, names) == 0)
        return items;
    addToClassPath(path);
    std::string listed;
    for (const std::string& name : names) {
        if (!listedEntryName(path, name, listed))
            continue;
        // The entry name less its ".class", with either separator as a dot.
        const std::string stem = listed.substr(0, listed.size() - 6);
        items.push_back(replaceChar(replaceChar(stem, '\\', '.'), '/', '.'));
    }
    return items;
}
