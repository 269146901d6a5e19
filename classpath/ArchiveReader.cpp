#include "ArchiveReader.hpp"

#include "ArchiveIndex.hpp"
#include "BlockCachedFile.hpp"
#include "ClassPath.hpp"
#include "LocalHeaderReading.hpp"
#include "NestedArchive.hpp"

#include "Text.hpp"

#include <libdeflate.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

namespace {

ArchiveReadStatistics g_statistics;

// Inflated bytes are taken in pieces of this size, so the buffer only ever
// grows with bytes the archive really delivers.
constexpr std::size_t kReadChunkSize = 64u * 1024u;

// Slots reserved up front at most; the count the archive declares is not
// trusted for more, and the slots then grow with the entries really walked.
constexpr std::size_t kMaxReservedSlots = 65536;

// Closes the archive on every way out.
class OpenArchive {
public:
    explicit OpenArchive(const std::string& path)
    {
        m_file = openAnyArchive(path);
    }
    ~OpenArchive()
    {
        if (m_file)
            unzClose(m_file);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    unzFile get() const { return m_file; }

private:
    unzFile m_file = nullptr;
};

using NameSlot = std::array<char, kArchiveNameSlotSize>;

// The current entry's name in `slot`, cut to 259 bytes and always
// zero-terminated (minizip leaves a name that fills the buffer unterminated);
// an empty slot when the entry's information cannot be read.
void readEntryName(unzFile file, NameSlot& slot)
{
    unz_file_info info;
    const uLong capacity = kArchiveNameSlotSize - 1;
    if (unzGetCurrentFileInfo(file, &info, slot.data(), capacity, nullptr, 0, nullptr, 0) != UNZ_OK) {
        slot[0] = '\0';
        return;
    }
    slot[std::min<uLong>(info.size_filename, capacity)] = '\0';
}

// Reads the open entry's `size` bytes in chunks, never asking for more than
// the entry declares, and reserving only in step with the bytes received.
// Opened raw, the entry gives its bytes as stored (compressed).
bool readOpenEntry(unzFile file, std::size_t size, std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> chunk(std::min(size, kReadChunkSize));
    while (bytes.size() < size) {
        const std::size_t wanted = std::min(chunk.size(), size - bytes.size());
        const int got = unzReadCurrentFile(file, chunk.data(), static_cast<unsigned>(wanted));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (bytes.capacity() - bytes.size() < static_cast<std::size_t>(got))
            bytes.reserve(std::min(size, std::max(2 * bytes.capacity(), bytes.size() + got)));
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes.size() == size;
}

// No deflate stream expands its input by more than this (a run of one byte
// repeated costs at least two bits per 258 bytes).
constexpr std::uint64_t kMaxDeflateExpansion = 1032;

// Compressed entries up to this size (every real class file) are read in
// one piece; a larger declared size is read in chunks, so that a lying
// header costs memory only in step with the bytes really there.
constexpr std::uint64_t kWholeReadSize = 1u << 20;

constexpr int kStored = 0;
constexpr int kDeflated = 8;

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

libdeflate_decompressor* decompressor()
{
    static thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> made(
        libdeflate_alloc_decompressor());
    return made.get();
}

// The quick way: the entry's compressed bytes read raw, then inflated in one
// call by libdeflate; reading all the entries of a jar so takes two thirds of
// the time it takes through zlib's inflate in minizip's stream (and skips the
// checksum, which is not examined either way). It takes only the plain case:
// a stored or deflated entry, not encrypted, with sizes a deflate stream can
// have, whose stream ends with exactly the declared size. False for anything
// else, and the entry is then read the slow way, whose handling of odd
// entries (a stream longer than declared, say) stays the one that decides.
bool readWholeEntry(unzFile archive, const IndexedEntry& entry, std::vector<unsigned char>& bytes)
{
    const std::uint64_t size = entry.uncompressedSize;
    const std::uint64_t compressed = entry.compressedSize;
    const bool encrypted = (entry.flags & 1u) != 0;
    // Stored blocks add 5 bytes in 65,535, so a compressed size much over the
    // inflated one, or far under it, is a damaged or lying header.
    if (encrypted || (entry.compressionMethod != kStored && entry.compressionMethod != kDeflated)
        || compressed == 0 || compressed > size + size / 8 + 1024 || size > compressed * kMaxDeflateExpansion)
        return false;
    libdeflate_decompressor* inflater = decompressor();
    if (!inflater)
        return false;
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK)
        return false;
    std::vector<unsigned char> raw;
    bool complete = false;
    if (compressed <= kWholeReadSize) {
        // One read straight into place; minizip stops at the entry's end.
        raw.resize(static_cast<std::size_t>(compressed));
        complete = unzReadCurrentFile(archive, raw.data(), static_cast<unsigned>(raw.size())) == static_cast<int>(raw.size());
    } else {
        complete = readOpenEntry(archive, static_cast<std::size_t>(compressed), raw);
    }
    unzCloseCurrentFile(archive);
    if (!complete)
        return false;
    if (method == kStored) {
        if (compressed != size)
            return false;
        bytes.swap(raw);
        return true;
    }
    std::vector<unsigned char> inflated(static_cast<std::size_t>(size));
    std::size_t produced = 0;
    if (libdeflate_deflate_decompress(inflater, raw.data(), raw.size(), inflated.data(), inflated.size(), &produced)
            != LIBDEFLATE_SUCCESS
        || produced != inflated.size())
        return false;
    bytes.swap(inflated);
    return true;
}

} // namespace

int listArchiveClasses(const std::string& archivePath, std::vector<std::string>& names)
{
    if (archivePath.empty() || !isArchivePath(archivePath)
        || archivePath.find('\0') != std::string::npos)
        return 0;
    OpenArchive archive(archivePath);
    if (!archive.get())
        return 0;
    unz_global_info global;
    if (unzGetGlobalInfo(archive.get(), &global) != UNZ_OK)
        return 0;

    std::vector<NameSlot> slots;
    slots.reserve(std::min<std::size_t>(global.number_entry, kMaxReservedSlots));
    if (unzGoToFirstFile(archive.get()) != UNZ_OK)
        return 0;
    int count = 0;
    do {
        slots.emplace_back();
        NameSlot& slot = slots.back();
        readEntryName(archive.get(), slot);
        if (endsWith(slot.data(), ".class"))
            ++count;
        else
            slot[0] = '\0';
    } while (unzGoToNextFile(archive.get()) == UNZ_OK);

    if (count > 0) {
        names.clear();
        names.reserve(static_cast<std::size_t>(count));
        for (const NameSlot& slot : slots)
            if (slot[0] != '\0')
                names.emplace_back(slot.data());
    }
    return count;
}

std::string foldToLowerAscii(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool readArchiveEntryBytes(const std::string& archivePath, const std::string& entryName,
                           std::vector<unsigned char>& bytes, std::size_t sizeLimit)
{
    // minizip takes C strings: a NUL inside either name would silently name
    // something else.
    if (archivePath.empty() || archivePath.find('\0') != std::string::npos
        || entryName.find('\0') != std::string::npos)
        return false;
    // The index answers for a missing entry, or one over the limit, without
    // the cost of opening the archive. An empty entry counts as missing: a
    // class file is never empty.
    const std::optional<IndexedEntry> indexed = findIndexedEntry(archivePath, entryName);
    if (!indexed || indexed->uncompressedSize == 0 || indexed->uncompressedSize > std::min(sizeLimit, kMaxArchiveEntrySize))
        return false;
    const unzFile archive = indexedArchive(archivePath);
    if (!archive)
        return false;
    unz64_file_pos position = indexed->position;
    if (unzGoToFilePos64(archive, &position) != UNZ_OK)
        return false;
    ++g_statistics.entriesOpened;
    std::vector<unsigned char> inflated;
    bool complete = readWholeEntry(archive, *indexed, inflated);
    if (!complete) {
        inflated.clear();
        if (unzOpenCurrentFile(archive) == UNZ_OK) {
            complete = readOpenEntry(archive, static_cast<std::size_t>(indexed->uncompressedSize), inflated);
            // A checksum mismatch is not examined: the bytes are what the
            // entry held, and the parser judges them.
            unzCloseCurrentFile(archive);
        }
    }
    if (!complete) {
        // minizip refuses a local header that disagrees with the central
        // directory; the JVM reads past it, and so does this.
        inflated.clear();
        complete = readEntryPastLocalHeader(archivePath, *indexed, inflated);
    }
    g_statistics.bytesInflated += inflated.size();
    if (!complete)
        return false;
    bytes.swap(inflated);
    return true;
}

ArchiveReadStatistics archiveReadStatistics() { return g_statistics; }

void resetArchiveReadStatistics() { g_statistics = ArchiveReadStatistics(); }
