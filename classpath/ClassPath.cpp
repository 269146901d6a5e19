#include "ClassPath.hpp"
#include "NestedArchive.hpp"

#include "ArchiveIndex.hpp"
#include "ClassCache.hpp"
#include "ClassLoading.hpp"
#include "FolderListing.hpp"
#include "LoadDiagnostics.hpp"
#include "Text.hpp"

#include <set>

namespace {

// std::string compares through char_traits<char>, which orders bytes as
// unsigned values: the byte-wise order the class path is walked in.
std::set<std::string>& roots()
{
    static std::set<std::string> s_roots;
    return s_roots;
}

unsigned long long g_generation = 0;

} // namespace

void addToClassPath(const std::string& path)
{
    // A new root may hold a class that was missing so far.
    if (!path.empty() && roots().insert(path).second) {
        ++g_generation;
        forgetLoadFailures();
    }
}

unsigned long long classPathGeneration() { return g_generation; }

void resetClassSources()
{
    roots().clear();
    ++g_generation;
    clearClassCache();
    clearArchiveIndexes();
    clearNestedArchives();
    forgetLoadFailures();
    clearOpenedFolders();
    forgetReadingDisagreements();
}

std::vector<std::string> classPathRoots()
{
    return {roots().begin(), roots().end()};
}

std::optional<std::string> nextClassPathRoot(const std::optional<std::string>& previous)
{
    // Looked up by key each time rather than by a kept iterator, so that
    // roots inserted (or a reset) during the walk never invalidate it.
    const auto next = previous ? roots().upper_bound(*previous) : roots().begin();
    if (next == roots().end())
        return std::nullopt;
    return *next;
}

bool isArchivePath(const std::string& path)
{
    return endsWith(path, ".zip") || endsWith(path, ".jar") || endsWith(path, ".jmod") || endsWith(path, ".war");
}
