// The class path: the process-wide set of roots (archives and package-root
// directories) in which a class is looked for by name.
//
// Roots are distinct and kept in byte-wise order (bytes compared unsigned, a
// prefix before its extensions, so "/Lib/A.jar" precedes "/lib/a.jar"). A
// root ending in ".zip", ".jar", ".jmod" or ".war" (case-sensitive) is read
// as an archive, every other root as a directory.
//
// Lookups add roots while they walk the set (an archive's folded spelling, a
// nested load's package root); walk it with nextClassPathRoot, which stays
// valid whatever is added or removed meanwhile.
#ifndef QUILLON_CLASSPATH_CLASSPATH_HPP
#define QUILLON_CLASSPATH_CLASSPATH_HPP

#include <optional>
#include <string>
#include <vector>

// Adds `path` to the class path; an empty path or one already present
// changes nothing.
void addToClassPath(const std::string& path);

// Empties the class path and the class cache (File > Open does this).
void resetClassSources();

// A copy of the roots in their order.
std::vector<std::string> classPathRoots();

// The first root after `previous` in class-path order (the first root of all
// when `previous` is empty), or nothing at the end of the class path. Roots
// added after `previous` during a walk are reached by the same walk.
std::optional<std::string> nextClassPathRoot(const std::optional<std::string>& previous);

// A number that changes whenever a root joins the class path or it is
// reset: what was concluded from the roots holds while it stays the same.
unsigned long long classPathGeneration();

// Whether a root is read as an archive: its path ends in ".zip", ".jar",
// ".jmod" or ".war", compared byte for byte (ArchiveLayout.hpp says where
// each kind keeps its classes).
bool isArchivePath(const std::string& path);

#endif
