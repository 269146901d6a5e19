// Where the kinds of archive keep their classes, and how their entries are
// listed and looked up:
//
//   .jar, .zip   at the top; in a Spring Boot executable jar the
//                application's classes lie under BOOT-INF/classes/ (its
//                launcher's at the top)
//   .war         under WEB-INF/classes/ (and at the top, rarely)
//   .jmod        under classes/ only (a JDK module, a zip after a 4-byte
//                "JM" header)
//
// A class is listed by its name less the prefix, and looked up by name under
// each prefix of its archive in the order above, so that the super class and
// the interfaces of a prefixed class are found under the same prefix.
// Entries of a multi-release jar under META-INF/versions/N/ are listed once
// each by their whole name (META-INF.versions.11.a.A), which shows their
// version, and load as what they are.
#ifndef QUILLON_CLASSPATH_ARCHIVELAYOUT_HPP
#define QUILLON_CLASSPATH_ARCHIVELAYOUT_HPP

#include <string>
#include <vector>

// The prefixes under which the archive at `archivePath` keeps its classes,
// in lookup order ("" is the top); by the name's suffix, compared byte for
// byte.
const std::vector<std::string>& classEntryPrefixesOf(const std::string& archivePath);

// The entry name `entryName` as the class list names it: less the first of
// the archive's prefixes it begins with. False for an entry under none of
// them (a jmod's bin/ or lib/).
bool listedEntryName(const std::string& archivePath, const std::string& entryName, std::string& listed);

// Whether the internal name `name` is that of an entry under a multi-release
// jar's META-INF/versions/N/, and the class it declares is `declaredName`:
// such a class is shown by its entry's name, not by the one it declares.
bool isVersionedEntryOf(const std::string& name, const std::string& declaredName);

#endif
