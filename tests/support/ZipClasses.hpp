// Reads every class entry of a zip archive in one pass with minizip, for
// corpus tests that need the bytes of many classes and nothing of the class
// sources.
#ifndef QUILLON_TESTS_ZIPCLASSES_HPP
#define QUILLON_TESTS_ZIPCLASSES_HPP

#include "ClassFileBuilder.hpp"

#include <functional>
#include <string>
#include <vector>

// Calls `visit` with the name and bytes of each entry whose name ends in
// ".class", in directory order. False when the archive cannot be opened or
// an entry cannot be read.
bool forEachZipClass(const std::string& path,
                     const std::function<void(const std::string& name, const ByteVector& bytes)>& visit);

// The archives of the class-file corpus on this machine: every jar of
// /usr/share/java (not the links to them) and the JDK's java.base module.
std::vector<std::string> corpusArchives();

#endif
