/*
 * Lists the archive's class names and returns false when that listing gives zero. Otherwise it
 * reads each name's bytes into a fresh vector and visits them in list order.
 */
#include "CorpusArchive.hpp"

#include "ArchiveReader.hpp"

#include <vector>

bool forEachClassEntry(const std::string& path,
                       const std::function<void(const std::string& name, const ByteVector& bytes)>& visit)
{
    std::vector<std::string> names;
    if (listArchiveClasses(path, names) == 0)
        return false;
    for (const std::string& name : names) {
        ByteVector bytes;
        readArchiveEntryBytes(path, name, bytes);
        visit(name, bytes);
    }
    return true;
}
