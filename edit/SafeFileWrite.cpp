#include "SafeFileWrite.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

std::string folderOf(const std::string& target)
{
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    return parent.empty() ? "." : parent.string();
}

// Closes and removes the temporary file unless the rename took it.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
    {
        const std::filesystem::path path(target);
        std::string pattern = folderOf(target) + "/." + path.filename().string() + ".quillon-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        m_fd = ::mkstemp(name.data());
        m_error = m_fd < 0 ? errno : 0;
        if (m_fd >= 0)
            m_path = name.data();
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }
    int openError() const { return m_error; }
    const std::string& path() const { return m_path; }
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }
    void renamed() { m_path.clear(); }

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
};

// The file that `path` stands for: where its symbolic links lead, each
// relative one read from the folder of the link. A save writes there, so
// that the link stays a link and its target gets the new bytes; a target
// that does not exist yet is where the new file goes. False after too many
// links (a cycle).
bool followLinks(const std::string& path, std::string& target)
{
    // As many as the system follows in one lookup (Linux's MAXSYMLINKS).
    constexpr int kMaxLinks = 40;
    std::filesystem::path at(path);
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            target = at.string();
            return true;
        }
        const std::filesystem::path to = std::filesystem::read_symlink(at, error);
        if (error) {
            target = at.string();
            return true;
        }
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    return false;
}

} // namespace

FileStamp fileStampOf(const std::string& path)
{
    FileStamp stamp;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    return stamp;
}

std::string writeFileSafely(const std::string& path, const void* data, std::size_t size, const FileStamp* expected)
{
    std::string target;
    if (!followLinks(path, target))
        return "cannot save " + path + ": " + reason(ELOOP);
    TemporaryFile temporary(target);
    if (temporary.fd() < 0)
        return "cannot create a temporary file in " + folderOf(target) + ": " + reason(temporary.openError());

    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t written = 0; written < size;) {
        const ssize_t count = ::write(temporary.fd(), bytes + written, size - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return "cannot write " + temporary.path() + ": " + reason(count < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(count);
    }
    struct stat status {};
    const mode_t mode = ::stat(target.c_str(), &status) == 0 ? (status.st_mode & 07777) : mode_t(0644);
    if (::fchmod(temporary.fd(), mode) != 0)
        return "cannot set the permissions of " + temporary.path() + ": " + reason(errno);
    if (::fsync(temporary.fd()) != 0)
        return "cannot flush " + temporary.path() + " to disk: " + reason(errno);
    if (temporary.close() != 0)
        return "cannot close " + temporary.path() + ": " + reason(errno);

    if (expected && fileStampOf(target) != *expected)
        return path + " changed since it was opened; it was left as it is";
    if (::rename(temporary.path().c_str(), target.c_str()) != 0)
        return "cannot replace " + target + ": " + reason(errno);
    temporary.renamed();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return "";
}
