// Where each entry of an archive lies, found with one walk over the
// archive's central directory and kept until the class sources are reset.
//
// Without it every lookup walks the central directory from the start, so
// loading all the classes of a jar costs time in the square of its size,
// and every class missing from a jar (java/lang/Object, say) costs a whole
// walk. An index is rebuilt when the file's size or time of last change
// differs from when it was built.
#ifndef QUILLON_CLASSPATH_ARCHIVEINDEX_HPP
#define QUILLON_CLASSPATH_ARCHIVEINDEX_HPP

#include <minizip/unzip.h>

#include <string>

// Makes the first entry (in central-directory order) whose name matches
// `entryName`, without regard to ASCII case and with '\\' taken for '/', the
// current entry of `file`, the archive opened from `archivePath`.
bool locateIndexedEntry(unzFile file, const std::string& archivePath, const std::string& entryName);

// Drops every index; the class sources' reset calls it.
void clearArchiveIndexes();

#endif
