/*
 * Registers archives that are entries of other archives under the name outer path,
 * kNestedSeparator, entry name, and records where each one's bytes lie. A stored entry is read in
 * place, from the outermost file or from an ancestor's memory; a deflated one is inflated into
 * shared memory. minizip opens such a name through the Cursor functions, which read only that
 * window, while plain files use block-cached file functions. A KeptArchiveFile lets the many reads
 * of nested archives share one open outer file. Count, depth and total inflated bytes are capped,
 * and clearNestedArchives empties the registry and the inflated total.
 */
#include "NestedArchive.hpp"

#include "ArchiveIndex.hpp"
#include "BlockCachedFile.hpp"
#include "LocalHeaderReading.hpp"
#include "Text.hpp"

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

// Where a nested archive's bytes are: [base, base + length) of a file, or of
// memory that an inflated ancestor holds.
struct NestedBytes {
    // Set only for bytes read in place from a file; empty when `memory` holds them.
    std::string filePath;  // empty for bytes in memory
    std::string outermost; // the file that holds them all
    // Shared so that an archive stored inside an inflated one points into its parent's buffer,
    // with `base` as the offset, instead of copying it; open cursors hold a copy and keep it
    // alive.
    std::shared_ptr<const std::vector<unsigned char>> memory;
    std::uint64_t base = 0;
    std::uint64_t length = 0;
    // 1 for an entry of a plain file; locate gives a plain file level 0, and each nesting adds
    // one.
    int level = 1;
};

std::map<std::string, NestedBytes>& nested()
{
    static std::map<std::string, NestedBytes> s_nested;
    return s_nested;
}

// Bytes inflated by all nested archives together, checked against kMaxNestedArchiveBytes before
// each inflation.
std::uint64_t g_inflatedBytes = 0;

// The bytes of `path` wherever they are; a file counts as level 0.
bool locate(const std::string& path, NestedBytes& where)
{
    // A registered nested path is looked up first; any other path is taken as a file, its whole
    // size being the window.
    const auto found = nested().find(path);
    if (found != nested().end()) {
        where = found->second;
        return true;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return false;
    where = NestedBytes{path, path, nullptr, 0, size, 0};
    return true;
}

zlib_filefunc64_def& fileFunctions()
{
    // Built once, so every open and close of outer files goes through the same block-cached
    // functions.
    static zlib_filefunc64_def functions = blockCachedFileFunctions();
    return functions;
}

// An outer file open once for the reads of many nested archives, while a
// KeptArchiveFile lives and as long as a stream still reads through it.
struct SharedFile {
    std::string path;
    voidpf file = nullptr; // opened on first use
    // KeptArchiveFile holds one use itself, and each cursor or read that borrows the file holds
    // one more.
    int users = 0;
};

SharedFile* g_kept = nullptr;

void release(SharedFile* shared)
{
    // The handle is closed and freed only when its last user lets go, so a cursor may outlive the
    // KeptArchiveFile that created it.
    if (!shared || --shared->users > 0)
        return;
    if (shared->file) {
        zlib_filefunc64_def& f = fileFunctions();
        f.zclose_file(f.opaque, shared->file);
    }
    delete shared;
}

// The kept file when it is `path`, opened and with one more user; else null.
SharedFile* acquireKept(const std::string& path)
{
    if (!g_kept || g_kept->path != path)
        return nullptr;
    // Opened only on first use; when the open fails, null is returned and the caller opens the
    // file itself.
    if (!g_kept->file) {
        zlib_filefunc64_def& f = fileFunctions();
        g_kept->file = f.zopen64_file(f.opaque, path.c_str(), ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
        if (!g_kept->file)
            return nullptr;
    }
    ++g_kept->users;
    return g_kept;
}

// A minizip stream over a nested archive.
struct Cursor {
    NestedBytes bytes;
    std::uint64_t position = 0;
    voidpf file = nullptr;         // the block-cached outer file, for file-backed bytes
    SharedFile* shared = nullptr;  // when `file` is the kept one
    int error = 0;
};

voidpf ZCALLBACK openCursor(voidpf, const void* name, int mode)
{
    if (!name || (mode & ZLIB_FILEFUNC_MODE_WRITE))
        return nullptr;
    // minizip passes the name given to unzOpen2_64, so only registered nested paths open; writes
    // are refused.
    const auto found = nested().find(static_cast<const char*>(name));
    if (found == nested().end())
        return nullptr;
    auto cursor = std::make_unique<Cursor>();
    cursor->bytes = found->second;
    // Bytes in memory need no file handle.
    if (!cursor->bytes.memory) {
        if ((cursor->shared = acquireKept(cursor->bytes.filePath))) {
            cursor->file = cursor->shared->file;
        } else {
            zlib_filefunc64_def& f = fileFunctions();
            cursor->file = f.zopen64_file(f.opaque, cursor->bytes.filePath.c_str(), mode);
            if (!cursor->file)
                return nullptr;
        }
    }
    return cursor.release();
}

uLong ZCALLBACK readCursor(voidpf, voidpf stream, void* buffer, uLong size)
{
    Cursor& c = *static_cast<Cursor*>(stream);
    // Reads are clamped to the window, so a position at or past its end reads nothing.
    const std::uint64_t left = c.position < c.bytes.length ? c.bytes.length - c.position : 0;
    const uLong wanted = static_cast<uLong>(std::min<std::uint64_t>(size, left));
    if (wanted == 0)
        return 0;
    uLong got = 0;
    if (c.bytes.memory) {
        std::memcpy(buffer, c.bytes.memory->data() + c.bytes.base + c.position, wanted);
        got = wanted;
    } else {
        zlib_filefunc64_def& f = fileFunctions();
        // Seeks before every read, because a kept file may be shared by several cursors that each
        // move its position.
        if (f.zseek64_file(f.opaque, c.file, c.bytes.base + c.position, ZLIB_FILEFUNC_SEEK_SET) != 0)
            return 0;
        got = f.zread_file(f.opaque, c.file, buffer, wanted);
    }
    c.position += got;
    return got;
}

uLong ZCALLBACK writeCursor(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellCursor(voidpf, voidpf stream) { return static_cast<Cursor*>(stream)->position; }

long ZCALLBACK seekCursor(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    Cursor& c = *static_cast<Cursor*>(stream);
    std::uint64_t from = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        from = c.position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        from = c.bytes.length;
    // Written so that nothing overflows: with length 100, from 90 and offset 20, 90 > 100 - 20
    // gives -1, and no seek goes past the end of the window.
    if (offset > c.bytes.length || from > c.bytes.length - offset)
        return -1;
    c.position = from + offset;
    return 0;
}

int ZCALLBACK closeCursor(voidpf, voidpf stream)
{
    std::unique_ptr<Cursor> cursor(static_cast<Cursor*>(stream));
    // A borrowed kept file is released rather than closed, since others may still read through it.
    if (cursor->shared) {
        release(cursor->shared);
    } else if (cursor->file) {
        zlib_filefunc64_def& f = fileFunctions();
        f.zclose_file(f.opaque, cursor->file);
    }
    return 0;
}

int ZCALLBACK errorOfCursor(voidpf, voidpf stream) { return static_cast<Cursor*>(stream)->error; }

zlib_filefunc64_def cursorFunctions()
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openCursor;
    functions.zread_file = readCursor;
    functions.zwrite_file = writeCursor;
    functions.ztell64_file = tellCursor;
    functions.zseek64_file = seekCursor;
    functions.zclose_file = closeCursor;
    functions.zerror_file = errorOfCursor;
    functions.opaque = nullptr;
    return functions;
}

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

} // namespace

bool isNestedArchiveEntry(const std::string& entryName)
{
    return endsWith(entryName, ".jar") || endsWith(entryName, ".zip") || endsWith(entryName, ".war");
}

bool openNestedArchive(const std::string& outerPath, const std::string& entryName, std::string& nestedPath,
                       std::string& problem)
{
    // The name is set before any check, so a repeated open returns true at once without repeating
    // the checks.
    nestedPath = outerPath + kNestedSeparator + entryName;
    if (nested().count(nestedPath))
        return true;
    NestedBytes outer;
    if (!locate(outerPath, outer)) {
        problem = "cannot be read";
        return false;
    }
    // Limits are checked before the outer index is read, so an open over a limit costs no reading.
    if (nested().size() >= kMaxNestedArchives) {
        problem = "more than " + std::to_string(kMaxNestedArchives) + " nested archives; not opened";
        return false;
    }
    if (outer.level + 1 > kMaxNestingLevels) {
        problem = "nested deeper than " + std::to_string(kMaxNestingLevels) + " levels; not opened";
        return false;
    }
    const std::optional<IndexedEntry> entry = findIndexedEntry(outerPath, entryName);
    std::uint64_t dataOffset = 0;
    // Encrypted entries (flag bit 0) cannot be read in place or inflated, so they are refused.
    if (!entry || (entry->flags & 1u) != 0 || !entryDataOffset(outerPath, *entry, dataOffset)) {
        problem = "cannot be read";
        return false;
    }
    NestedBytes bytes;
    bytes.level = outer.level + 1;
    bytes.outermost = outer.outermost;
    // Stored in place, the window inherits the outer's file or memory and adds offsets: an outer
    // base of 1000 and a data offset of 200 give a base of 1200.
    if (entry->compressionMethod == kStored && entry->compressedSize == entry->uncompressedSize) {
        // The window must fit inside the outer one, since readCursor and readArchiveBytesAt index
        // from `base` without looking further.
        if (dataOffset > outer.length || entry->compressedSize > outer.length - dataOffset) {
            problem = "cannot be read";
            return false;
        }
        // In place: the outer archive's own bytes, from where the entry's begin.
        bytes.filePath = outer.filePath;
        bytes.memory = outer.memory;
        bytes.base = outer.base + dataOffset;
        bytes.length = entry->compressedSize;
    } else if (entry->compressionMethod == kDeflated) {
        // Subtracting from the cap rather than adding to the total keeps the test from
        // overflowing; the total never exceeds the cap.
        if (entry->uncompressedSize > kMaxNestedArchiveBytes - g_inflatedBytes) {
            problem = "inflates to " + std::to_string(entry->uncompressedSize)
                      + " bytes, more than the nested archives may hold together ("
                      + std::to_string(kMaxNestedArchiveBytes) + "); not opened";
            return false;
        }
        auto inflated = std::make_shared<std::vector<unsigned char>>();
        bytes.filePath.clear();
        if (!readEntryPastLocalHeader(outerPath, *entry, *inflated)) {
            problem = "cannot be inflated";
            return false;
        }
        g_inflatedBytes += inflated->size();
        bytes.length = inflated->size();
        bytes.memory = std::move(inflated);
    } else {
        problem = "neither stored nor deflated; not opened";
        return false;
    }
    // Only a successful open is registered, so a failed one is tried again the next time it is
    // asked for.
    nested().emplace(nestedPath, std::move(bytes));
    return true;
}

int nestingLevelOf(const std::string& path)
{
    const auto found = nested().find(path);
    // A path not registered, such as a plain file, has level 0.
    return found == nested().end() ? 0 : found->second.level;
}

bool isNestedArchivePath(const std::string& path) { return nested().count(path) != 0; }

std::string outermostFileOf(const std::string& path)
{
    const auto found = nested().find(path);
    // A path not registered is its own outermost file.
    return found == nested().end() ? path : found->second.outermost;
}

unzFile openAnyArchive(const std::string& path)
{
    if (isNestedArchivePath(path)) {
        // A nested path goes through the cursor functions; any other path is opened as a file
        // through the block cache.
        zlib_filefunc64_def functions = cursorFunctions();
        return unzOpen2_64(path.c_str(), &functions);
    }
    zlib_filefunc64_def functions = blockCachedFileFunctions();
    return unzOpen2_64(path.c_str(), &functions);
}

bool archiveSizeOf(const std::string& path, std::uint64_t& size)
{
    NestedBytes where;
    if (!locate(path, where))
        return false;
    size = where.length;
    return true;
}

// Only the first KeptArchiveFile alive keeps a file; one created while another lives does nothing.
// The handle starts with this object as its one user and is opened on first use.
KeptArchiveFile::KeptArchiveFile(const std::string& filePath) : m_keeps(g_kept == nullptr)
{
    if (m_keeps)
        g_kept = new SharedFile{filePath, nullptr, 1};
}

KeptArchiveFile::~KeptArchiveFile()
{
    if (!m_keeps)
        return;
    // The global is cleared before releasing, so later reads no longer borrow this handle, while
    // cursors that still hold it keep it open until they close.
    SharedFile* kept = g_kept;
    g_kept = nullptr;
    release(kept);
}

bool readArchiveBytesAt(const std::string& path, std::uint64_t offset, unsigned char* to, std::size_t count)
{
    NestedBytes where;
    // The range must lie inside the window, tested by subtraction so offset + count cannot
    // overflow.
    if (!locate(path, where) || offset > where.length || count > where.length - offset)
        return false;
    if (where.memory) {
        std::memcpy(to, where.memory->data() + where.base + offset, count);
        return true;
    }
    zlib_filefunc64_def& f = fileFunctions();
    SharedFile* shared = acquireKept(where.filePath);
    // Without a kept file for this path, the file is opened for this one read and closed after it.
    voidpf file = shared ? shared->file
                         : f.zopen64_file(f.opaque, where.filePath.c_str(),
                                          ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    if (!file)
        return false;
    const bool read = f.zseek64_file(f.opaque, file, where.base + offset, ZLIB_FILEFUNC_SEEK_SET) == 0
                      && f.zread_file(f.opaque, file, to, static_cast<uLong>(count)) == count;
    if (shared)
        release(shared);
    else
        f.zclose_file(f.opaque, file);
    return read;
}

void clearNestedArchives()
{
    // Memory buffers are freed here unless an open cursor still holds a copy of their shared
    // pointer.
    nested().clear();
    g_inflatedBytes = 0;
}
