// What File > Open does with the chosen file, short of the widgets: the
// class list's items for it, with the class sources set up to load them.
// The viewer and the command-line tool both open files through this, so
// they list the same classes.
#ifndef QUILLON_CLASSPATH_FILEOPENING_HPP
#define QUILLON_CLASSPATH_FILEOPENING_HPP

#include <string>
#include <vector>

// Empties the class path and the class cache, then:
// - for a folder, lists the class files below it by the names their paths
//   give (p/q/K.class is p.q.K) and makes the folder their class path root
//   (FolderListing.hpp);
// - for a name ending in ".class" (in any case), parses the file, which puts
//   its package root on the class path and the class in the cache, and lists
//   the class's own name ("" when the parse failed, its error then on the
//   standard error stream);
// - for any other file, lists the class entries of the archive by the names
//   its layout gives them (ArchiveLayout.hpp; nothing for an unreadable
//   archive or a name without an archive suffix), each class once as the
//   JVM finds it (ArchiveClassEntries.hpp), and puts the archive on the
//   class path.
// Names are dotted (java.lang.String), in the order found, not sorted.
std::vector<std::string> openClassSources(const std::string& path);

// What openClassSources does, without emptying the class sources first, so
// that several files can be opened together: the names as it lists them,
// and beside each where its bytes are (the archive entry's name, or the
// class file's path).
struct ListedSources {
    std::vector<std::string> names;
    std::vector<std::string> locations;
    // Where an archive's structure disagrees with itself or with the JVM's
    // reading (ArchiveClassEntries.hpp); empty for other files.
    std::vector<std::string> disagreements;
    // Where the classes are looked up, in order: the archive, the folder's
    // root or the class file's package root, then the nested archives that
    // list classes, in entry order (ClassLookupOrder.hpp).
    std::vector<std::string> roots;
};
ListedSources addClassSources(const std::string& path);

// The bytes of the loose class file at `path`; false when it cannot be
// read, is empty or is larger than an archive entry may be.
bool readClassFileBytes(const std::string& path, std::vector<unsigned char>& bytes);

// Whether `path` names a loose class file rather than an archive.
bool isClassFilePath(const std::string& path);

// Whether `path` names a folder (or a link to one).
bool isFolderPath(const std::string& path);

// Empties the class sources and makes `folder` the class path root of the
// classes below it; returns the root as it went on the class path. The
// caller lists the folder (a window in steps, with FolderWalk).
std::string openFolderSources(const std::string& folder);

#endif
