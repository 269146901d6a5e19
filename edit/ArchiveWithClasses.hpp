// The bytes of an archive with some of its classes replaced, for a save:
// each class goes into the entry the class sources read it from
// (ClassEntryLookup.hpp) and every other entry is copied exactly as it is
// stored (ZipRewrite.hpp).
//
// A class of a nested archive, named "ENTRY!/NAME" as the class list names
// it, is saved into that archive, which is rewritten the same way and
// stored, not deflated, in the outer one (a Spring Boot launcher reads its
// nested jars only stored); nested archives with no class changed are
// copied as they are.
//
// A signed archive (JarSignature.hpp) whose classes change is refused,
// unless the signature is to be removed: then its signature files go, and
// its manifest loses the digests of its entries, so that it loads as an
// unsigned jar.
#ifndef QUILLON_EDIT_ARCHIVEWITHCLASSES_HPP
#define QUILLON_EDIT_ARCHIVEWITHCLASSES_HPP

#include "ClassEdit.hpp"

#include <map>
#include <string>

// The archive `archivePath` (a file, or a nested archive opened before),
// whose bytes are `archive`, with `classes` replaced, into `out`; false
// with `error` when it cannot be rewritten, lacks one of the classes, or
// is signed and `unsign` is false.
bool archiveWithClasses(const std::string& archivePath, const std::string& archive,
                        const std::map<std::string, ClassFileBytes>& classes, std::string& out, std::string& error,
                        bool unsign = false);

#endif
