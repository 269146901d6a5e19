// What is open: the files opened together (File > Open, the FILE arguments
// of quillon-cli), what each lists, and the bytes of each listed class as
// the file that lists it holds them. The window, the command line and the
// tests ask here rather than deciding for themselves whether a path is a
// folder, an archive or a class file.
//
// Opening empties the class sources and puts every file on the class path,
// so a class is looked up across all of them in class-path order (ClassPath.hpp).
// One file opens exactly as File > Open has always opened it.
#ifndef QUILLON_CLASSPATH_OPENFILES_HPP
#define QUILLON_CLASSPATH_OPENFILES_HPP

#include "ClassCache.hpp"
#include "ClassLookupOrder.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class OpenFileKind { Archive, Folder, ClassFile };

struct OpenFile {
    std::string path;
    OpenFileKind kind = OpenFileKind::Archive;
    // The dotted names in the class list's order (byte order), and beside
    // each where its bytes are: the archive entry, or the class file's path.
    std::vector<std::string> classes;
    std::vector<std::string> locations;
    // What opening reported (a loose class file that did not parse), or "".
    std::string problem;
    // Where an archive disagrees with itself or with the JVM's reading of
    // it, one clause each (ArchiveClassEntries.hpp).
    std::vector<std::string> disagreements;
    // Where its classes are looked up, in order: the file (a folder's root,
    // a class file's package root), then the archives nested in it that
    // list classes, in entry order.
    std::vector<std::string> roots;
};

// One listed class: its file's number among the open files and its own.
struct ListedClassRef {
    std::size_t file = 0;
    std::size_t index = 0;
};

// A listed class as loaded from the file that lists it.
struct LoadedListedClass {
    RefAST tree;         // null when it could not be read or parsed
    ClassBytes bytes;    // the bytes it was parsed from (or those that failed), or null
    std::string problem; // why it failed; "" when it loaded
};

class OpenFiles {
public:
    // Empties the class sources, then opens each path in the order given.
    void open(const std::vector<std::string>& paths);
    // Opens each path after the files already open, keeping them (File >
    // Add to Open Files...); the new files come last in the lookup order.
    // The class cache is emptied (the trees already shown stay alive): an
    // added file may come first on the class path.
    void add(const std::vector<std::string>& paths);
    // Records a folder that the caller lists itself (the window walks one in
    // steps): the class sources are set up for it, and its classes are added
    // with setFolderClasses when the walk is done.
    void openFolder(const std::string& folder);
    void setFolderClasses(std::size_t file, const std::vector<std::string>& relativePaths);
    // Forgets the files (the class sources are left as they are).
    void clear()
    {
        m_files.clear();
        m_lookupGroups.clear();
    }

    const std::vector<OpenFile>& files() const { return m_files; }
    std::size_t classCount() const;
    // Every listed class, file by file, each in list order.
    std::vector<ListedClassRef> allClasses() const;
    const std::string& className(const ListedClassRef& ref) const { return m_files[ref.file].classes[ref.index]; }

    // The bytes of a listed class as its file holds them, read without the
    // class cache; false when they cannot be read or pass the size bounds of
    // the class sources.
    bool readClassBytes(const ListedClassRef& ref, std::vector<unsigned char>& bytes) const;

    // The class of `listedName` (as files()[file].classes holds it), or nothing.
    std::optional<ListedClassRef> findListed(std::size_t file, const std::string& listedName) const;

    // Loads a listed class from its own file, so that a class name listed by
    // two files shows each file's class. Its super classes and interfaces
    // are looked up in the file's own classes first (for a nested archive's
    // class: that archive, then its outer archive's own classes, then the
    // other nested archives in entry order), then in the other open files in
    // the order they were opened.
    LoadedListedClass loadListedClass(const ListedClassRef& ref) const;

    // The bytes of the class `internalName` as a load of the listed class
    // `from` would find it for its super classes: looked up in the same
    // order from the root that holds `from` (one file without nested
    // archives: over the class path), read without parsing. False when no
    // open file holds it.
    bool findClassBytesFrom(const ListedClassRef& from, const std::string& internalName,
                            std::vector<unsigned char>& bytes) const;

    // The class path root that holds a listed class: its archive (nested
    // or not), folder root or package root; "" when there is none (a class
    // file that did not parse).
    std::string rootOf(const ListedClassRef& ref) const;

private:
    void updateLookupGroups();

    std::vector<OpenFile> m_files;
    LookupGroups m_lookupGroups;
};

// The process-wide record of what is open.
OpenFiles& openFiles();

#endif
