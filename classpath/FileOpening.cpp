#include "FileOpening.hpp"

#include "ArchiveReader.hpp"
#include "CJClassSource.hpp"
#include "ClassPath.hpp"
#include "Text.hpp"

#include <cctype>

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

std::vector<std::string> openClassSources(const std::string& path)
{
    resetClassSources();
    std::vector<std::string> items;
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
    for (const std::string& name : names) {
        // The entry name less its ".class", with either separator as a dot.
        const std::string stem = name.substr(0, name.size() - 6);
        items.push_back(replaceChar(replaceChar(stem, '\\', '.'), '/', '.'));
    }
    return items;
}
