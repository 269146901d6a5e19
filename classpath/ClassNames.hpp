// The names a class lookup derives from a class name, and the check that
// keeps names read from class files inside the roots they are looked up in.
#ifndef QUILLON_CLASSPATH_CLASSNAMES_HPP
#define QUILLON_CLASSPATH_CLASSNAMES_HPP

#include <string>

// The entry name inside archives: every '.' and '\' turned into '/', then
// ".class" (java/lang/Object -> java/lang/Object.class).
std::string archiveEntryNameOf(const std::string& internalName);

// The path below a directory root: every '.' and '/' turned into the
// directory separator, then ".class".
std::string relativeClassPathOf(const std::string& internalName);

// Whether a class name may be looked up at all. Super class and interface
// names come from the class files themselves, so a crafted file could name
// ../../../tmp/x or /etc/x; such a name must not open anything outside the
// roots. Refused: an absolute name (a leading '/', and on Windows a drive
// letter and ':'), a ".." part, a backslash and a NUL byte.
bool isLookupSafeClassName(const std::string& name);

#endif
