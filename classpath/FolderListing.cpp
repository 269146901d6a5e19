/*
 * Walks a folder depth-first with a stack of open directory iterators, so the walk can pause after
 * a given number of entries and resume later. Paths are kept canonical so that each directory is
 * entered once and link targets can be checked against the root; class files are recorded by their
 * path relative to the folder. A separate process-wide set records which roots were opened as
 * folders, and folderRootOf strips trailing separators before a root goes on the class path or
 * into that set.
 */
#include "FolderListing.hpp"

#include "Text.hpp"

namespace fs = std::filesystem;

// One directory being read: its iterator, its canonical path, and the relative prefix given to its
// files.
struct FolderWalk::Directory {
    fs::directory_iterator next;
    fs::path canonical;
    std::string relative; // "" or "p/q/"
};

FolderWalk::FolderWalk(const std::string& folder)
{
    std::error_code error;
    // The root is made canonical so insideFolder can compare it part by part with canonical link
    // targets; when it fails or is not a directory, nothing is pending and the first step returns
    // false.
    m_root = fs::canonical(folder, error);
    if (error || !fs::is_directory(m_root, error))
        return;
    enter(m_root, m_root, "");
}

FolderWalk::~FolderWalk() = default;

void FolderWalk::enter(const fs::path& path, const fs::path& canonical, const std::string& relative)
{
    // Keyed by canonical path, so a directory reached twice is read once.
    if (!m_entered.insert(canonical).second)
        return;
    std::error_code error;
    auto directory = std::make_unique<Directory>();
    directory->next = fs::directory_iterator(path, fs::directory_options::skip_permission_denied, error);
    // A directory that cannot be opened is simply not pushed; the walk goes on with the rest.
    if (error)
        return;
    directory->canonical = canonical;
    directory->relative = relative;
    m_pending.push_back(std::move(directory));
}

bool FolderWalk::insideFolder(const fs::path& canonical) const
{
    // Compares path components, not characters: with root /a/b, /a/bc/x fails at "b" against "bc",
    // though its text begins with "/a/b".
    auto r = m_root.begin();
    auto c = canonical.begin();
    for (; r != m_root.end(); ++r, ++c) {
        if (c == canonical.end() || *r != *c)
            return false;
    }
    return true;
}

bool FolderWalk::step(std::size_t budget)
{
    // Popping a finished directory also uses one unit of the budget, so a step may visit fewer
    // entries than `budget`.
    for (std::size_t done = 0; done < budget && !m_pending.empty(); ++done) {
        // Working from the back makes the walk depth-first: a directory entered below is read
        // before its parent continues.
        Directory& directory = *m_pending.back();
        if (directory.next == fs::directory_iterator()) {
            m_pending.pop_back();
            continue;
        }
        const fs::directory_entry entry = *directory.next;
        std::error_code error;
        // The iterator is advanced before the entry is examined, so entries skipped below with
        // continue still move the walk forward.
        directory.next.increment(error);
        if (error) // the rest of this directory cannot be read
            directory.next = fs::directory_iterator();
        ++m_visited;

        const std::string name = entry.path().filename().string();
        // Built from the parent's canonical path and the name, without touching the disk; only
        // links are resolved.
        fs::path canonical = directory.canonical / name;
        bool isDirectory = false, isFile = false;
        if (entry.is_symlink(error)) {
            canonical = fs::canonical(entry.path(), error);
            if (error || !insideFolder(canonical))
                continue; // dangling, or leaving the folder
            // A link to a directory inside the folder is not entered: the
            // directory is listed under its own path.
            isFile = fs::is_regular_file(canonical, error);
        } else {
            // The kinds the directory listing gave: no further look at the disk.
            isDirectory = entry.is_directory(error);
            isFile = entry.is_regular_file(error);
        }
        if (isDirectory)
            enter(canonical, canonical, directory.relative + name + "/"); // walked next
        else if (isFile && endsWith(name, ".class"))
            m_classFiles.push_back(directory.relative + name);
    }
    return !m_pending.empty();
}

std::vector<std::string> listFolderClassFiles(const std::string& folder)
{
    FolderWalk walk(folder);
    // Runs steps of 4096 entries until nothing is pending.
    while (walk.step(4096)) {
    }
    return walk.classFiles();
}

std::string dottedNameOfClassFile(const std::string& relativePath)
{
    // Expects a path that ends in ".class", as those the walk lists do: the six suffix characters
    // are dropped, then '/' becomes '.'.
    return replaceChar(relativePath.substr(0, relativePath.size() - std::string(".class").size()), '/', '.');
}

namespace {

std::set<std::string>& openedFolders()
{
    static std::set<std::string> s_folders;
    return s_folders;
}

} // namespace

void markOpenedFolder(const std::string& root) { openedFolders().insert(root); }

bool isOpenedFolder(const std::string& root) { return openedFolders().count(root) != 0; }

void clearOpenedFolders() { openedFolders().clear(); }

std::string folderRootOf(const std::string& folder)
{
    std::string root = folder;
    // Strips both '/' and '\\', so "out//" becomes "out" and "//" becomes "/"; size > 1 keeps a
    // lone "/".
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
        root.pop_back();
    return root;
}
