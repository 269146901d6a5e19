/*
 * Serves minizip's file function table from a read-only descriptor, handing out bytes from a fixed
 * array of equal-sized blocks that are replaced least recently used first. openFile checks the
 * path names a regular file, takes its size and returns a heap CachedFile as minizip's stream
 * handle. readFile, seekFile and tellFile forward to that object, and closeFile deletes it, which
 * closes the descriptor. A read walks the blocks through blockHolding, which tries the block read
 * last, then scans the kept ones, and otherwise refills the least recently used slot with fetch.
 */
#include "BlockCachedFile.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts fetches across every open file; only resetBlockReadStatistics sets it back to zero.
BlockReadStatistics g_statistics;

struct Block {
    std::uint64_t index = 0;
    std::size_t length = 0;  // bytes the file held there; less than a block at its end
    // Since m_uses is incremented before use, every filled block has lastUse of at least 1, so an
    // empty slot always loses the oldest-block scan.
    std::uint64_t lastUse = 0; // 0: empty
    std::vector<unsigned char> bytes;
};

class CachedFile {
public:
    CachedFile(int descriptor, std::uint64_t size) : m_descriptor(descriptor), m_size(size) {}
    ~CachedFile() { ::close(m_descriptor); }
    CachedFile(const CachedFile&) = delete;
    CachedFile& operator=(const CachedFile&) = delete;

    // Copies up to `size` bytes from the current position; fewer at the end
    // of the file or when the file cannot be read there.
    std::size_t read(unsigned char* out, std::size_t size)
    {
        std::size_t copied = 0;
        while (copied < size) {
            const Block* block = blockHolding(m_position);
            if (!block)
                break;
            const std::size_t within = static_cast<std::size_t>(m_position % kFileBlockSize);
            // A position at or past the file's end, for instance after seeking beyond it, ends the
            // read with what was already copied.
            if (within >= block->length)
                break;
            const std::size_t piece = std::min(size - copied, block->length - within);
            std::memcpy(out + copied, block->bytes.data() + within, piece);
            copied += piece;
            m_position += piece;
            // A short block is the file's last, so fetching the next one would be wasted; for
            // example, a 100,000-byte file's block 1 holds 34,464 bytes.
            if (block->length < kFileBlockSize)
                break; // the file ends in this block
        }
        return copied;
    }

    bool seek(std::uint64_t offset, int origin)
    {
        std::uint64_t base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            base = m_position;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            base = m_size;
        else if (origin != ZLIB_FILEFUNC_SEEK_SET)
            return false;
        // Refuses a target that would wrap past the largest 64-bit position rather than land on a
        // small offset.
        if (offset > UINT64_MAX - base)
            return false;
        m_position = base + offset;
        return true;
    }

    std::uint64_t position() const { return m_position; }
    bool failed() const { return m_failed; }

private:
    // The kept block that holds `offset`, fetched now if none does; null when
    // the file cannot be read there.
    const Block* blockHolding(std::uint64_t offset)
    {
        const std::uint64_t index = offset / kFileBlockSize;
        // minizip reads headers a byte or two at a time, nearly always from
        // the block it read last.
        if (m_latest && m_latest->index == index) {
            m_latest->lastUse = ++m_uses;
            return m_latest;
        }
        // Ties keep the earliest slot, so the first empty slot is filled before any filled block
        // is evicted.
        Block* oldest = &m_blocks[0];
        for (Block& block : m_blocks) {
            if (block.lastUse != 0 && block.index == index) {
                block.lastUse = ++m_uses;
                m_latest = &block;
                return &block;
            }
            if (block.lastUse < oldest->lastUse)
                oldest = &block;
        }
        // After a failed fetch the slot keeps lastUse 0 and counts as empty, and the read stops
        // short.
        m_latest = fetch(*oldest, index) ? oldest : nullptr;
        return m_latest;
    }

    bool fetch(Block& block, std::uint64_t index)
    {
        // Cleared first so that a failed read leaves the slot empty instead of labelled with its
        // previous index but partly overwritten bytes.
        block.lastUse = 0;
        block.bytes.resize(kFileBlockSize);
        const off_t start = static_cast<off_t>(index * kFileBlockSize);
        std::size_t length = 0;
        while (length < kFileBlockSize) {
            const ssize_t got = ::pread(m_descriptor, block.bytes.data() + length, kFileBlockSize - length,
                                        start + static_cast<off_t>(length));
            // A read interrupted by a signal is retried at the same offset.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                m_failed = true;
                return false;
            }
            // Zero bytes means end of file, so length stays below the block size.
            if (got == 0)
                break;
            length += static_cast<std::size_t>(got);
        }
        ++g_statistics.blocksFetched;
        block.index = index;
        block.length = length;
        block.lastUse = ++m_uses;
        return true;
    }

    int m_descriptor;
    std::uint64_t m_size;
    std::uint64_t m_position = 0;
    std::uint64_t m_uses = 0;
    bool m_failed = false;
    std::array<Block, kFileBlocksKept> m_blocks;
    // Points into m_blocks, whose storage never moves; its index is compared again before each
    // reuse because fetch may have refilled it.
    Block* m_latest = nullptr; // the block read last, holding what it held then
};

CachedFile* cached(voidpf stream) { return static_cast<CachedFile*>(stream); }

voidpf ZCALLBACK openFile(voidpf, const void* path, int mode)
{
    // Only plain read access opens; create or write modes get no stream.
    if (!path || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ
        || (mode & ZLIB_FILEFUNC_MODE_CREATE))
        return nullptr;
    const int descriptor = ::open(static_cast<const char*>(path), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    // Pipes and devices are refused, so the size from fstat is a real length that SEEK_END can
    // count from.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    return new CachedFile(descriptor, static_cast<std::uint64_t>(status.st_size));
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void* buffer, uLong size)
{
    return static_cast<uLong>(cached(stream)->read(static_cast<unsigned char*>(buffer), size));
}

// Any write reports zero bytes written.
uLong ZCALLBACK writeFile(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream) { return cached(stream)->position(); }

long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    return cached(stream)->seek(offset, origin) ? 0 : -1;
}

int ZCALLBACK closeFile(voidpf, voidpf stream)
{
    delete cached(stream);
    return 0;
}

// Reports 1 once any pread has failed since the file was opened, even if later reads succeed.
int ZCALLBACK fileError(voidpf, voidpf stream) { return cached(stream)->failed() ? 1 : 0; }

} // namespace

zlib_filefunc64_def blockCachedFileFunctions()
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openFile;
    functions.zread_file = readFile;
    functions.zwrite_file = writeFile;
    functions.ztell64_file = tellFile;
    functions.zseek64_file = seekFile;
    functions.zclose_file = closeFile;
    functions.zerror_file = fileError;
    functions.opaque = nullptr;
    return functions;
}

BlockReadStatistics blockReadStatistics() { return g_statistics; }

void resetBlockReadStatistics() { g_statistics = BlockReadStatistics(); }
