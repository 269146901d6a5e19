/*
 * Maps an archive's suffix to the prefixes under which its classes lie. It turns an entry name
 * into the name the class list shows, and recognizes entries under a multi-release jar's versioned
 * folders.
 */
#include "ArchiveLayout.hpp"

#include "Text.hpp"

#include <cctype>

const std::vector<std::string>& classEntryPrefixesOf(const std::string& archivePath)
{
    // The top first for jars, so that a plain jar is read exactly as before.
    static const std::vector<std::string> jar = {"", "BOOT-INF/classes/"};
    static const std::vector<std::string> war = {"WEB-INF/classes/", ""};
    static const std::vector<std::string> jmod = {"classes/"};
    if (endsWith(archivePath, ".jmod"))
        return jmod;
    if (endsWith(archivePath, ".war"))
        return war;
    return jar;
}

bool listedEntryName(const std::string& archivePath, const std::string& entryName, std::string& listed)
{
    const std::vector<std::string>& prefixes = classEntryPrefixesOf(archivePath);
    bool atTop = false;
    // A matching non-empty prefix wins wherever it stands, and "" only allows the top as a
    // fallback. So a jar's "BOOT-INF/classes/p/A.class" lists as "p/A.class".
    for (const std::string& prefix : prefixes) {
        if (prefix.empty()) {
            atTop = true;
        } else if (entryName.compare(0, prefix.size(), prefix) == 0) {
            listed = entryName.substr(prefix.size());
            return true;
        }
    }
    if (!atTop)
        return false;
    listed = entryName;
    return true;
}

bool isVersionedEntryOf(const std::string& name, const std::string& declaredName)
{
    static const std::string versions = "META-INF/versions/";
    if (name.compare(0, versions.size(), versions) != 0)
        return false;
    std::size_t at = versions.size();
    const std::size_t digits = at;
    while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])))
        ++at;
    // Needs at least one digit, then a '/': "META-INF/versions/11/a/A" with "a/A" matches, while
    // "META-INF/versions//a/A" does not.
    if (at == digits || at >= name.size() || name[at] != '/')
        return false;
    return name.compare(at + 1, std::string::npos, declaredName) == 0;
}
