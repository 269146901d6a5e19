/*
 * Keeps the list of open files, each one's listed classes and class path roots, and loads or reads
 * those classes. open and add fill m_files through the class sources, sort each file's names
 * together with their locations, then rebuild m_lookupGroups from every file's roots; openFolder
 * and setFolderClasses do the same in two steps. Loads and byte lookups take one of two paths by
 * m_lookupGroups: with at most one root, or a root it does not hold, by name over the class path;
 * otherwise from the class's own root first.
 */
#include "OpenFiles.hpp"

#include "ArchiveIndex.hpp"
#include "ArchiveReader.hpp"
#include "CJClassRecord.hpp"
#include "CJClassSource.hpp"
#include "ClassPath.hpp"
#include "FileOpening.hpp"
#include "FolderListing.hpp"
#include "LoadDiagnostics.hpp"
#include "NestedArchive.hpp"
#include "Text.hpp"

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// A path that is neither a folder nor a class file is taken as an archive, whatever its extension.
OpenFileKind kindOf(const std::string& path)
{
    if (isFolderPath(path))
        return OpenFileKind::Folder;
    return isClassFilePath(path) ? OpenFileKind::ClassFile : OpenFileKind::Archive;
}

// Sorts the names into the class list's order, keeping each location with
// its name.
void sortListed(OpenFile& file)
{
    // Sorts positions rather than names so each location moves with its name: for classes
    // ["b","a"] and locations ["x","y"] the order is [1,0], giving ["a","b"] and ["y","x"].
    // stable_sort keeps equal names in the order they were listed.
    std::vector<std::size_t> order(file.classes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return file.classes[a] < file.classes[b]; });
    std::vector<std::string> classes, locations;
    classes.reserve(order.size());
    locations.reserve(order.size());
    for (std::size_t i : order) {
        classes.push_back(std::move(file.classes[i]));
        locations.push_back(std::move(file.locations[i]));
    }
    file.classes = std::move(classes);
    file.locations = std::move(locations);
}

} // namespace

void OpenFiles::open(const std::vector<std::string>& paths)
{
    // The class sources are emptied before the list is, so nothing from the files opened before is
    // still looked up.
    resetClassSources();
    m_files.clear();
    add(paths);
}

void OpenFiles::add(const std::vector<std::string>& paths)
{
    // A class cached under its plain name is the class path's; a file added
    // to those open may come first on the class path and hold one too.
    if (!m_files.empty() && !paths.empty())
        clearClassCache();
    for (const std::string& path : paths) {
        OpenFile file;
        file.path = path;
        file.kind = kindOf(path);
        // Cleared before each path so that file.problem holds only what opening this path
        // reported.
        clearLastLoadProblem();
        ListedSources listed = addClassSources(path);
        file.problem = lastLoadProblem();
        file.classes = std::move(listed.names);
        file.locations = std::move(listed.locations);
        file.disagreements = std::move(listed.disagreements);
        file.roots = std::move(listed.roots);
        // Sorted before it is stored, because findListed searches classes by binary search.
        sortListed(file);
        m_files.push_back(std::move(file));
    }
    // The groups are rebuilt from all files, old and new, in the order they were opened, which is
    // the lookup order.
    updateLookupGroups();
    // Opening a class file caches its class under its plain name, which with
    // several roots belongs to whichever root the class path finds first:
    // each loads again from its own root when asked for.
    if (m_lookupGroups.rootCount() > 1)
        for (const OpenFile& file : m_files)
            if (file.kind == OpenFileKind::ClassFile && !file.classes.empty() && !file.classes.front().empty())
                forgetCachedClass(replaceChar(file.classes.front(), '.', '/'));
}

void OpenFiles::updateLookupGroups()
{
    m_lookupGroups.clear();
    for (const OpenFile& file : m_files)
        m_lookupGroups.addGroup(file.roots);
}

void OpenFiles::openFolder(const std::string& folder)
{
    m_files.clear();
    OpenFile file;
    file.path = openFolderSources(folder);
    file.kind = OpenFileKind::Folder;
    // A folder's only root is the folder itself; its classes stay empty until setFolderClasses
    // fills them.
    file.roots = {file.path};
    m_files.push_back(std::move(file));
    updateLookupGroups();
}

void OpenFiles::setFolderClasses(std::size_t index, const std::vector<std::string>& relativePaths)
{
    // An index past the open files is ignored.
    if (index >= m_files.size())
        return;
    OpenFile& file = m_files[index];
    file.classes.clear();
    file.locations.clear();
    for (const std::string& relative : relativePaths) {
        file.classes.push_back(dottedNameOfClassFile(relative));
        // A root of "/" is not doubled: "a/B.class" gives "/a/B.class", not "//a/B.class".
        file.locations.push_back(file.path == "/" ? "/" + relative : file.path + "/" + relative);
    }
    sortListed(file);
}

std::size_t OpenFiles::classCount() const
{
    std::size_t count = 0;
    for (const OpenFile& file : m_files)
        count += file.classes.size();
    return count;
}

std::vector<ListedClassRef> OpenFiles::allClasses() const
{
    std::vector<ListedClassRef> all;
    all.reserve(classCount());
    for (std::size_t f = 0; f < m_files.size(); ++f)
        for (std::size_t i = 0; i < m_files[f].classes.size(); ++i)
            all.push_back(ListedClassRef{f, i});
    return all;
}

bool OpenFiles::readClassBytes(const ListedClassRef& ref, std::vector<unsigned char>& bytes) const
{
    if (ref.file >= m_files.size() || ref.index >= m_files[ref.file].locations.size())
        return false;
    const OpenFile& file = m_files[ref.file];
    const std::string& location = file.locations[ref.index];
    if (file.kind == OpenFileKind::Archive) {
        // A nested archive's class: "ENTRY!/entry", the last "!/" before the
        // class's own entry.
        const std::size_t nested = location.rfind(kNestedSeparator);
        // For file.path "app.jar" and location "lib/x.jar!/a/B.class", the archive read is
        // "app.jar!/lib/x.jar" and the entry is "a/B.class".
        if (nested != std::string::npos)
            return readArchiveEntryBytes(file.path + kNestedSeparator + location.substr(0, nested),
                                         location.substr(nested + 2), bytes);
        return readArchiveEntryBytes(file.path, location, bytes);
    }
    return readClassFileBytes(location, bytes);
}

std::optional<ListedClassRef> OpenFiles::findListed(std::size_t file, const std::string& listedName) const
{
    if (file >= m_files.size())
        return std::nullopt;
    const std::vector<std::string>& classes = m_files[file].classes;
    // Relies on classes being in byte order, as sortListed leaves them; when a name is listed
    // twice, the first one is found.
    const auto found = std::lower_bound(classes.begin(), classes.end(), listedName);
    if (found == classes.end() || *found != listedName)
        return std::nullopt;
    return ListedClassRef{file, static_cast<std::size_t>(found - classes.begin())};
}

std::string OpenFiles::rootOf(const ListedClassRef& ref) const
{
    if (ref.file >= m_files.size() || ref.index >= m_files[ref.file].locations.size())
        return "";
    const OpenFile& file = m_files[ref.file];
    if (file.kind == OpenFileKind::Archive) {
        const std::string& location = file.locations[ref.index];
        const std::size_t nested = location.rfind(kNestedSeparator);
        if (nested != std::string::npos)
            return file.path + kNestedSeparator + location.substr(0, nested);
        return file.path;
    }
    // Folders and class files answer their first root, and "" when opening found none.
    return file.roots.empty() ? std::string() : file.roots.front();
}

LoadedListedClass OpenFiles::loadListedClass(const ListedClassRef& ref) const
{
    LoadedListedClass loaded;
    if (ref.file >= m_files.size() || ref.index >= m_files[ref.file].classes.size()) {
        loaded.problem = "no such listed class";
        return loaded;
    }
    clearLastLoadProblem();
    const std::string root = rootOf(ref);
    CJClassRecord record;
    if (m_lookupGroups.rootCount() <= 1 || !m_lookupGroups.holdsRoot(root)) {
        // One file without nested archives: by name over the class path, as
        // choosing a class in the list has always loaded it.
        record.load(m_files[ref.file].classes[ref.index]);
        loaded.tree = record.syntaxTree();
        if (!loaded.tree) {
            loaded.problem = lastLoadProblem();
            return loaded;
        }
        std::string internalName = className(ref);
        // A listed name such as "lib.jar!/com.a.B" keeps its nested prefix; cutting it off and
        // turning the dots into slashes gives "com/a/B", the name the cached bytes are asked for.
        const std::size_t nested = internalName.rfind(kNestedSeparator);
        if (nested != std::string::npos)
            internalName.erase(0, nested + 2);
        std::replace(internalName.begin(), internalName.end(), '.', '/');
        loaded.bytes = cachedClassBytes(internalName);
        return loaded;
    }
    // From its own root, so that a name two roots hold loads each one's
    // class, and the classes it names are looked for there first.
    ArchiveReadRound round;
    // round and lookup live until the return, so both the load and the reading of the cached bytes
    // happen under them.
    ScopedClassLookup lookup(m_lookupGroups, root);
    record.load(m_files[ref.file].classes[ref.index]);
    loaded.tree = record.syntaxTree();
    if (!loaded.tree) {
        loaded.problem = lastLoadProblem();
        return loaded;
    }
    loaded.bytes = cachedClassBytes(record.cacheKey());
    return loaded;
}

OpenFiles& openFiles()
{
    // A function-local static: built on the first call, then the same object for every caller.
    static OpenFiles files;
    return files;
}

bool OpenFiles::findClassBytesFrom(const ListedClassRef& from, const std::string& internalName,
                                   std::vector<unsigned char>& bytes) const
{
    // Takes the same choice of path as loadListedClass: with at most one root, or a root the
    // groups do not hold, the lookup runs over the class path.
    const std::string root = rootOf(from);
    CJClassSource source;
    std::unique_ptr<antlr::CharBuffer> input;
    if (m_lookupGroups.rootCount() <= 1 || !m_lookupGroups.holdsRoot(root)) {
        input.reset(source.findClass(internalName));
    } else {
        ScopedClassLookup lookup(m_lookupGroups, root);
        input.reset(source.findClass(internalName));
    }
    // The lookup scope may have ended by here, but source still holds what it found, so the bytes
    // are copied from it.
    if (!input || !source.classBytes())
        return false;
    bytes = *source.classBytes();
    return true;
}
