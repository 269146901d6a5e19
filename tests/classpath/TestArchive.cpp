/*
 * Converts TestEntry lists into ArchiveEntry values for writeArchive, reads and writes whole files
 * as byte strings, and edits ZIP header fields in place. patchFirstEntry reads the archive,
 * requires a local header at its start, finds the first central-directory header by its signature,
 * overwrites the same little-endian 32-bit field in both headers, and writes the file back.
 * firstEntryDataOffset finds where the first entry's data begins from the name and extra-field
 * lengths in its local header.
 */
#include "TestArchive.hpp"

#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include <fstream>
#include <iterator>

namespace {

// Little-endian, as ZIP headers store numbers: bytes 0x1A 0x00 at `at` read as 26; at + 1 must lie
// inside bytes.
std::uint16_t readU16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at])
                                      | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Overwrites four bytes in place, low byte first: 0x12345678 becomes 78 56 34 12.
void writeU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Field offsets in the local header ("PK\3\4") and the central-directory
// header ("PK\1\2").
std::size_t localOffset(EntryField field)
{
    // A local header is the 4-byte signature, then version, flags, method, time and date of two
    // bytes each, so the CRC starts at 4 + 5 × 2 = 14 and the two sizes follow it.
    switch (field) {
    case EntryField::Crc: return 14;
    case EntryField::CompressedSize: return 18;
    case EntryField::UncompressedSize: return 22;
    }
    return 0;
}

// The central header has one more two-byte field, the version made by, ahead of the same layout,
// so each field sits 2 bytes later: the CRC at 16.
std::size_t centralOffset(EntryField field)
{
    return localOffset(field) + 2;
}

} // namespace

void writeTestArchive(const std::filesystem::path& path, const std::vector<TestEntry>& entries)
{
    std::vector<ArchiveEntry> archive;
    for (const TestEntry& entry : entries)
        archive.push_back({entry.name, ByteVector(entry.bytes.begin(), entry.bytes.end()), entry.stored});
    // A write error becomes a non-fatal failure of the current test, which keeps running.
    try {
        writeArchive(path.string(), archive);
    } catch (const std::runtime_error& error) {
        ADD_FAILURE() << error.what();
    }
}

std::string readFileBytes(const std::filesystem::path& path)
{
    // Reads the whole file unchanged; a file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An ASSERT here returns only from this helper; the caller keeps running.
    ASSERT_TRUE(out.good()) << path;
}

void patchFirstEntry(const std::filesystem::path& path, EntryField field, std::uint32_t value)
{
    std::string bytes = readFileBytes(path);
    ASSERT_EQ(bytes.compare(0, 4, "PK\3\4"), 0) << "no local header at the start of " << path;
    // The first central-directory header found is taken as the first entry's, since the directory
    // lists entries in order.
    const std::size_t central = bytes.find(std::string("PK\1\2", 4));
    ASSERT_NE(central, std::string::npos) << "no central directory in " << path;
    // Both headers get the value, so a reader that compares one with the other sees them agree.
    writeU32(bytes, localOffset(field), value);
    writeU32(bytes, central + centralOffset(field), value);
    writeFileBytes(path, bytes);
}

std::size_t firstEntryDataOffset(const std::string& archiveBytes)
{
    // The fixed local header is 30 bytes, with the name length at 26 and the extra-field length at
    // 28: a 9-byte name and no extra field put the data at 39.
    return 30 + readU16(archiveBytes, 26) + readU16(archiveBytes, 28);
}
