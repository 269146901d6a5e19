// The class entries of an archive as the JVM's class loaders find them, and
// where the archive's structure disagrees with itself.
//
// A class loader asks the JDK's zip reader for "p/A.class"; that reader
// answers with the entry of exactly that name, else the one named
// "p/A.class/" (a folder's name, but its data is read all the same), and of
// several entries with one name, the last in the central directory. So an
// archive lists each class once, under the name the JVM finds it by, and an
// entry whose name no class name leads to ("p/../A.class", an empty part, a
// NUL byte) is not listed at all.
//
// Two readings of the viewer's own differ from the JVM on purpose: '\\' in an
// entry name is a package separator, and a '.' before ".class" is one too
// ("r.Dot.class" lists as r.Dot). Entries listed through them are ones the
// JVM would not find; each is reported beside the duplicates.
#ifndef QUILLON_CLASSPATH_ARCHIVECLASSENTRIES_HPP
#define QUILLON_CLASSPATH_ARCHIVECLASSENTRIES_HPP

#include <string>
#include <vector>

struct ArchiveClassEntries {
    // One per listed class, in central-directory order of first appearance:
    // the entry's name as the class list shows it (less the layout's prefix,
    // less ".class") with '/' and '\\' as '.', and the name under which the
    // entry is read (its stored name without a final '/').
    std::vector<std::string> names;
    std::vector<std::string> locations;
    // What disagrees, one short clause each ("2 entries named p/A.class; the
    // last is used"); at most kMaxReportedDisagreements, then a count of the rest.
    std::vector<std::string> disagreements;
    // The entries that are archives themselves (.jar, .zip, .war), each
    // once, in central-directory order.
    std::vector<std::string> archives;
};

constexpr std::size_t kMaxReportedDisagreements = 8;

// The class entries of the archive at `archivePath` (nothing for one that
// cannot be read or has no archive suffix).
ArchiveClassEntries listClassEntries(const std::string& archivePath);

// The disagreements as one line: the clauses joined with "; ".
std::string disagreementLine(const std::vector<std::string>& disagreements);

#endif
