// Writing a file so that a failure never costs the file that was there: the
// bytes go to a temporary file in the target's folder (a symbolic link's
// target's), which is flushed to disk and then renamed over the target.
#ifndef QUILLON_EDIT_SAFEFILEWRITE_HPP
#define QUILLON_EDIT_SAFEFILEWRITE_HPP

#include <cstdint>
#include <string>

// What a file was when it was opened, to tell whether it changed since.
struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs && inode == other.inode;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

FileStamp fileStampOf(const std::string& path);

// Writes `size` bytes at `data` as the file `path`; when `path` is a
// symbolic link, as the file it leads to (through every link on the way),
// so that the link stays a link. When `expected` is given, the file must
// still be what it describes right before the rename. The new file takes
// the permissions of the one it replaces. Returns "" when written, else
// what failed and where; the file is then as it was and no temporary file
// is left.
std::string writeFileSafely(const std::string& path, const void* data, std::size_t size,
                            const FileStamp* expected = nullptr);

#endif
