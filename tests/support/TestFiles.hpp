// Files that tests open: archives written with minizip's zip API, class
// files, all in a temporary directory that goes away with it.
#ifndef QUILLON_TESTS_TESTFILES_HPP
#define QUILLON_TESTS_TESTFILES_HPP

#include "ClassFileBuilder.hpp"

#include <string>
#include <utility>
#include <vector>

struct ArchiveEntry {
    std::string name;
    ByteVector bytes;
    bool stored = false; // stored as is rather than deflated
};

// Writes a zip archive with `entries` in the given order, making the
// directories above it; throws std::runtime_error on a write error.
void writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries);
void writeFile(const std::string& path, const ByteVector& bytes);

// A small valid class named `internalName` (for example "a/A") whose super
// class is java/lang/Object, with one field and one method.
ByteVector simpleClass(const std::string& internalName);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

#endif
