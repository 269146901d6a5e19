/*
 * Derives archive entry names and directory paths from class names, and screens names before any
 * lookup.
 */
#include "ClassNames.hpp"

#include "Platform.hpp"
#include "Text.hpp"

#include <cctype>

std::string archiveEntryNameOf(const std::string& internalName)
{
    return replaceChar(replaceChar(internalName, '.', '/'), '\\', '/') + ".class";
}

std::string relativeClassPathOf(const std::string& internalName)
{
    return replaceChar(replaceChar(internalName, '.', kDirectorySeparator), '/', kDirectorySeparator)
        + ".class";
}

bool isLookupSafeClassName(const std::string& name)
{
    if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    if (!name.empty() && name[0] == '/')
        return false;
#ifdef _WIN32
    // A name such as "C:x" is refused as drive-qualified.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
#endif
    std::string::size_type start = 0;
    // `<=` also checks the part after a trailing '/'. compare matches only a part that is exactly
    // "..": "a/../b" is refused at its second part, while "a/..b" passes.
    while (start <= name.size()) {
        std::string::size_type end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}
