/*
 * Lists an archive's class entries and collects, as short clauses, where its names disagree with
 * how the JVM reads them. listClassEntries reads every stored name once, counts equal names, sends
 * nested archives to their own list, and keys each reachable ".class" or ".class/" entry by layout
 * prefix and dotted name. disagreementLine joins the clauses into one line.
 */
#include "ArchiveClassEntries.hpp"

#include "ZipRecords.hpp"
#include "ArchiveLayout.hpp"
#include "NestedArchive.hpp"
#include "ClassPath.hpp"
#include "Text.hpp"

#include <minizip/unzip.h>

#include <memory>
#include <unordered_map>

namespace {

// Deleter for unique_ptr, so that the archive opened in centralDirectoryNames is closed on each
// return.
struct CloseArchive {
    void operator()(void* file) const { unzClose(file); }
};

constexpr std::size_t kClassSuffixLength = 6; // ".class"

// Every name in the central directory, in its order, each as stored (a NUL
// byte included); empty when the archive cannot be read.
std::vector<std::string> centralDirectoryNames(const std::string& archivePath)
{
    std::vector<std::string> names;
    std::unique_ptr<void, CloseArchive> archive(openAnyArchive(archivePath));
    if (!archive)
        return names;
    // The longest name a zip entry can have; left unfilled, as an archive of
    // thousands of nested archives reads one per archive.
    const std::unique_ptr<char[]> name(new char[zip::kNameBufferSize]);
    // Stops at the end of the directory, or at the first entry whose information cannot be read,
    // keeping the names read before it.
    for (int more = unzGoToFirstFile(archive.get()); more == UNZ_OK; more = unzGoToNextFile(archive.get())) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(archive.get(), &info, name.get(), static_cast<uLong>(zip::kNameBufferSize), nullptr, 0,
                                    nullptr, 0)
            != UNZ_OK)
            break;
        names.emplace_back(name.get(), std::min<std::size_t>(info.size_filename, zip::kNameBufferSize));
    }
    return names;
}

// Whether a class name leads to `stem` (an entry name less ".class"): no
// NUL, and no part between separators empty, "." or "..".
bool isReachableStem(const std::string& stem)
{
    // Parts split on either '/' or '\\': "p//A", "p/./A" and "p/" fail on an empty or dot part,
    // while "p/A" passes after its second part.
    if (stem.empty() || stem.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = stem.find_first_of("/\\", start);
        const std::string part = stem.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

} // namespace

ArchiveClassEntries listClassEntries(const std::string& archivePath)
{
    ArchiveClassEntries listed;
    if (archivePath.empty() || !isArchivePath(archivePath) || archivePath.find('\0') != std::string::npos)
        return listed;
    const std::vector<std::string> names = centralDirectoryNames(archivePath);

    // Counted over the whole directory first, so that the first copy of a name already knows how
    // many copies there are in all.
    std::unordered_map<std::string, std::size_t> counts;
    for (const std::string& name : names)
        ++counts[name];

    std::vector<std::string> found;
    std::size_t unreported = 0;
    const auto report = [&](std::string clause) {
        if (found.size() < kMaxReportedDisagreements)
            found.push_back(std::move(clause));
        else
            ++unreported;
    };

    // Where each listed class is, by its layout prefix and dotted name: an
    // entry the JVM finds under that name displaces one that only the
    // viewer's reading finds ("p\\A.class" beside "p/A.class").
    std::unordered_map<std::string, std::size_t> listedAt;
    // Shared by nested archives and class locations; only the first of equal names gets past it,
    // so each duplicate is reported once.
    std::unordered_map<std::string, bool> seenLocations;
    std::string inLayout;
    for (const std::string& stored : names) {
        if (isNestedArchiveEntry(stored) && stored.find('\0') == std::string::npos
            && seenLocations.emplace(stored, true).second) {
            listed.archives.push_back(stored);
            continue;
        }
        const bool folderNamed = endsWith(stored, ".class/");
        if (!folderNamed && !endsWith(stored, ".class"))
            continue;
        const std::string location = folderNamed ? stored.substr(0, stored.size() - 1) : stored;
        // A plain "p/A.class" beside "p/A.class/" is the entry the exact lookup answers, so the
        // copy with the folder's name is dropped.
        if (folderNamed && counts.count(location)) {
            report("entries " + location + " and " + stored + "; " + location + " is used");
            continue;
        }
        if (!seenLocations.emplace(location, true).second)
            continue;
        // Fills inLayout with the name less its layout prefix; an entry under none of the
        // archive's prefixes is not a listed class.
        if (!listedEntryName(archivePath, location, inLayout))
            continue;
        const std::string stem = inLayout.substr(0, inLayout.size() - kClassSuffixLength);
        if (!isReachableStem(stem)) {
            report("entry " + stored + " is not listed: no class name leads to it");
            continue;
        }
        const std::string dotted = replaceChar(replaceChar(stem, '\\', '.'), '/', '.');
        // Round trip: "p/A" becomes "p.A" and comes back as "p/A", a match; "r.Dot" and "p\\A"
        // come back as "r/Dot" and "p/A", so only the viewer's readings find them.
        const bool foundByTheJvm = replaceChar(dotted, '.', '/') == stem;

        const std::size_t copies = counts[stored];
        if (copies > 1)
            report(std::to_string(copies) + " entries named " + stored + "; the last is used");
        if (folderNamed)
            report("entry " + stored + " has a folder's name; it is read as " + location + ", as the JVM reads it");
        if (!foundByTheJvm)
            report("entry " + stored + " is listed as " + dotted + ", which the JVM does not find by that name");

        // "BOOT-INF/classes/p/A.class" with inLayout "p/A.class" keys as "BOOT-INF/classes/\np.A",
        // so equal class names under different prefixes stay apart.
        const std::string key = location.substr(0, location.size() - inLayout.size()) + '\n' + dotted;
        const auto earlier = listedAt.find(key);
        if (earlier == listedAt.end()) {
            listedAt.emplace(key, listed.names.size());
            listed.names.push_back(dotted);
            listed.locations.push_back(location);
        } else if (foundByTheJvm) {
            listed.locations[earlier->second] = location;
        }
    }
    if (unreported > 0)
        found.push_back("and " + std::to_string(unreported) + " more");
    listed.disagreements = std::move(found);
    return listed;
}

std::string disagreementLine(const std::vector<std::string>& disagreements)
{
    std::string line;
    for (const std::string& clause : disagreements)
        line += (line.empty() ? "" : "; ") + clause;
    return line;
}
