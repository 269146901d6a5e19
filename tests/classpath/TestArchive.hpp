// Archives for tests, written with minizip's zip API, and byte patches that
// damage them the way broken or hostile archives are damaged.
#ifndef QUILLON_TESTS_CLASSPATH_TESTARCHIVE_HPP
#define QUILLON_TESTS_CLASSPATH_TESTARCHIVE_HPP

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TestEntry {
    std::string name;
    std::string bytes;
    bool stored = false; // stored as is rather than deflated
};

// Writes the entries, in order, as a new archive at `path`; fails the
// current test on a write error.
void writeTestArchive(const std::filesystem::path& path, const std::vector<TestEntry>& entries);

std::string readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes); // makes parent dirs

// Rewrites a 32-bit field of the first entry of an archive, in both its
// local header and its central-directory header, so that the two agree.
enum class EntryField { Crc, CompressedSize, UncompressedSize };
void patchFirstEntry(const std::filesystem::path& path, EntryField field, std::uint32_t value);

// The offset of the first entry's data (just past its local header).
std::size_t firstEntryDataOffset(const std::string& archiveBytes);

#endif
