#include "LocalHeaderReading.hpp"

#include "NestedArchive.hpp"
#include "ZipRecords.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

using namespace zip;

std::uint32_t le16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p) { return le16(p) | (le16(p + 2) << 16); }

bool readAt(const std::string& file, std::uint64_t offset, unsigned char* to, std::size_t count)
{
    return readArchiveBytesAt(file, offset, to, count);
}

// How many bytes precede the archive proper, from its end record at
// `position`: the record's place less the central directory's size and
// offset. False for a zip64 archive.
bool bytesBeforeEndRecord(const unsigned char* record, std::uint64_t position, std::uint64_t& before)
{
    const std::uint64_t size = le32(record + 12);
    const std::uint64_t offset = le32(record + 16);
    if (size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu || size + offset > position)
        return false;
    before = position - size - offset;
    return true;
}

// How many bytes precede the archive proper (a launcher script, say): the
// end record's place less the central directory's size and offset, as both
// minizip and the JDK reckon it. Nothing for a zip64 archive.
bool bytesBeforeArchive(const std::string& file, std::uint64_t fileSize, std::uint64_t& before)
{
    if (fileSize < kEndRecordSize)
        return false;
    // Without an archive comment the end record is the last bytes: read
    // those alone first (nested archives are opened by the thousand).
    unsigned char last[kEndRecordSize];
    if (readAt(file, fileSize - kEndRecordSize, last, sizeof last) && le32(last) == kEndSignature)
        return bytesBeforeEndRecord(last, fileSize - kEndRecordSize, before);
    const std::uint64_t tail = std::min<std::uint64_t>(fileSize, kEndRecordSize + kMaxCommentSize);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(tail));
    if (!readAt(file, fileSize - tail, bytes.data(), bytes.size()))
        return false;
    for (std::size_t at = bytes.size() - kEndRecordSize + 1; at-- > 0;) {
        if (le32(&bytes[at]) == kEndSignature)
            return bytesBeforeEndRecord(&bytes[at], fileSize - tail + at, before);
    }
    return false;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

} // namespace

bool entryDataOffset(const std::string& archivePath, const IndexedEntry& entry, std::uint64_t& offset)
{
    std::uint64_t fileSize = 0;
    std::uint64_t before = 0;
    if (!archiveSizeOf(archivePath, fileSize) || !bytesBeforeArchive(archivePath, fileSize, before))
        return false;
    unsigned char central[kCentralHeaderSize];
    if (!readAt(archivePath, before + entry.position.pos_in_zip_directory, central, sizeof central)
        || le32(central) != kCentralSignature)
        return false;
    const std::uint64_t localOffset = le32(central + 42);
    if (localOffset == 0xFFFFFFFFu)
        return false;
    unsigned char local[kLocalHeaderSize];
    if (!readAt(archivePath, before + localOffset, local, sizeof local) || le32(local) != kLocalSignature)
        return false;
    offset = before + localOffset + kLocalHeaderSize + le16(local + 26) + le16(local + 28);
    return offset <= fileSize;
}

bool readEntryPastLocalHeader(const std::string& archivePath, const IndexedEntry& entry,
                              std::vector<unsigned char>& bytes)
{
    const bool encrypted = (entry.flags & 1u) != 0;
    const std::uint64_t size = entry.uncompressedSize;
    const std::uint64_t compressed = entry.compressedSize;
    if (encrypted || (entry.compressionMethod != 0 && entry.compressionMethod != 8)
        || (entry.compressionMethod == 0 && compressed != size) || compressed > size + size / 8 + 1024
        || size > compressed * 1032) // no deflate stream expands more
        return false;
    std::uint64_t fileSize = 0;
    std::uint64_t dataOffset = 0;
    if (!archiveSizeOf(archivePath, fileSize) || !entryDataOffset(archivePath, entry, dataOffset)
        || compressed > fileSize - dataOffset)
        return false;

    std::vector<unsigned char> raw(static_cast<std::size_t>(compressed));
    if (!raw.empty() && !readAt(archivePath, dataOffset, raw.data(), raw.size()))
        return false;
    if (entry.compressionMethod == 0) {
        bytes.swap(raw);
        return true;
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
    if (!inflater)
        return false;
    std::vector<unsigned char> inflated(static_cast<std::size_t>(size));
    std::size_t produced = 0;
    if (libdeflate_deflate_decompress(inflater.get(), raw.data(), raw.size(), inflated.data(), inflated.size(),
                                      &produced)
            != LIBDEFLATE_SUCCESS
        || produced != inflated.size())
        return false;
    bytes.swap(inflated);
    return true;
}
