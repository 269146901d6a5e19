// Zip archives laid out byte by byte, for tests that need what a zip API
// does not offer: bytes before the first entry, extra fields, entry and
// archive comments, data descriptors, offsets counted from the file's start
// or from the zip's. And reading one entry back with minizip.
#ifndef QUILLON_TESTS_EDIT_TESTZIP_HPP
#define QUILLON_TESTS_EDIT_TESTZIP_HPP

#include <string>
#include <vector>

struct TestZipEntry {
    std::string name;
    std::string data;
    bool stored = false;
    std::string extra;           // the same in the local and the central header
    std::string comment;
    bool dataDescriptor = false; // sizes after the data, not in the local header
};

// The archive's bytes: `prefix`, the entries, the central directory, the
// end record with `comment`. With `offsetsFromZip` the stored offsets count
// from the end of the prefix (a jmod), else from the file's start. With
// `zip64` the archive takes the ZIP64 form, as writers make it for more
// than 65534 entries: every offset in a ZIP64 extra field, the ZIP64 end
// record and its locator, and an end record that refers to them.
std::string buildTestZip(const std::string& prefix, const std::vector<TestZipEntry>& entries,
                         const std::string& comment, bool offsetsFromZip = false, bool zip64 = false);

// The entry `name` of the archive at `path` inflated by minizip; false when
// it cannot be read or its CRC does not match.
bool readZipEntry(const std::string& path, const std::string& name, std::string& data);

#endif
