// Listing the class files below a folder (a build's output such as
// target/classes), which then is the class path root of the classes listed.
//
// The walk is done in steps so that a window can list a folder of a hundred
// thousand files without stopping to respond. Symbolic links that leave the
// folder are not followed; a link to a class file inside it is listed under
// the link's path, and a link to a directory inside it is not entered (the
// directory is listed under its own path), so links cannot make the walk
// loop. Entries that cannot be read (no permission, removed meanwhile) are
// passed over.
#ifndef QUILLON_CLASSPATH_FOLDERLISTING_HPP
#define QUILLON_CLASSPATH_FOLDERLISTING_HPP

#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class FolderWalk {
public:
    explicit FolderWalk(const std::string& folder);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Visits up to `budget` directory entries; false once the walk is done.
    bool step(std::size_t budget);
    bool done() const { return m_pending.empty(); }
    std::size_t entriesVisited() const { return m_visited; }

    // The paths, relative to the folder with '/' between their parts, of the
    // files found so far whose names end in ".class" (compared byte for byte,
    // as archive entries are), in the order found.
    const std::vector<std::string>& classFiles() const { return m_classFiles; }

private:
    struct Directory;
    void enter(const std::filesystem::path& path, const std::filesystem::path& canonical, const std::string& relative);
    bool insideFolder(const std::filesystem::path& canonical) const;

    std::filesystem::path m_root; // canonical
    std::vector<std::unique_ptr<Directory>> m_pending;
    std::set<std::filesystem::path> m_entered; // canonical
    std::vector<std::string> m_classFiles;
    std::size_t m_visited = 0;
};

// The whole walk at once.
std::vector<std::string> listFolderClassFiles(const std::string& folder);

// The class-list name of a class file's relative path: p/q/K.class -> p.q.K.
std::string dottedNameOfClassFile(const std::string& relativePath);

// Folders opened as such are class path roots whose classes must lie at their
// package path below them, as a loose class file must: a class found there
// under another name than its path gives is reported "Wrong Path!". A root
// that is an opened folder is read as a directory whatever its name ends in
// (an unpacked app.war, say). Emptied with the class sources.
void markOpenedFolder(const std::string& root);
bool isOpenedFolder(const std::string& root);
void clearOpenedFolders();

// `folder` less trailing separators ("/" itself stays).
std::string folderRootOf(const std::string& folder);

#endif
