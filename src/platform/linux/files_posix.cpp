#include "platform/linux/files_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace orvanta::platform::linux_backend {
namespace {

constexpr mode_t private_file_mode = 0600;
constexpr mode_t private_folder_mode = 0700;

// An owned file descriptor.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded (a deferred write error shows here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

Fd open_fd(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return Fd(fd);
}

bool is_regular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Writes a private file from scratch and flushes it to disk. A symbolic link at the path
// is refused rather than followed; so is anything but a regular file (a FIFO someone left
// there would block the write, O_NONBLOCK makes its open fail instead).
bool write_private_file(const std::filesystem::path& path, std::string_view bytes) {
    Fd fd = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, private_file_mode);
    if (!fd.valid() || !is_regular(fd.get())) return false;
    // A file left from an earlier run may carry wider permissions than a fresh one.
    if (::fchmod(fd.get(), private_file_mode) != 0) return false;
    if (!write_all(fd.get(), bytes)) return false;
    if (::fsync(fd.get()) != 0) return false;
    return fd.close();
}

// Makes the rename itself durable: the folder entry is flushed too.
void sync_folder(const std::filesystem::path& folder) {
    Fd fd = open_fd(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    if (fd.valid()) ::fsync(fd.get());
}

// Where a write to the path lands: a symbolic link is written through to its target (a
// settings file kept elsewhere and linked in stays a link), anything else is the path itself.
std::filesystem::path write_target(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    auto target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target;
}

}  // namespace

std::optional<std::string> PosixFiles::read_file(const std::filesystem::path& path) {
    // Non-blocking, so a FIFO or a device in place of the file cannot hold the caller; and
    // only a regular file counts as readable.
    Fd fd = open_fd(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd.valid() || !is_regular(fd.get())) return std::nullopt;
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

bool PosixFiles::replace_file(const std::filesystem::path& path, std::string_view bytes) {
    const auto target = write_target(path);
    const auto sibling = temporary_sibling(target);
    // Flushed before the rename, so a crash or power cut leaves the old file or the new one,
    // never an empty or half-written one. A failed write or rename (a full disk, an immutable
    // file, a folder in place of the file) leaves no sibling behind.
    if (!write_private_file(sibling, bytes) || ::rename(sibling.c_str(), target.c_str()) != 0) {
        // A regular file there is this call's (or an earlier failed save's) and holds nothing
        // anybody needs; a link or a folder was never written and is left alone.
        struct stat left {};
        if (::lstat(sibling.c_str(), &left) == 0 && S_ISREG(left.st_mode)) ::unlink(sibling.c_str());
        return false;
    }
    sync_folder(target.parent_path());
    return true;
}

bool PosixFiles::create_private_folder(const std::filesystem::path& path) {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (::mkdir(path.c_str(), private_folder_mode) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // A folder made earlier by someone else's umask: tighten it when it is ours.
    if (info.st_uid == ::geteuid() && (info.st_mode & 0777) != private_folder_mode) {
        ::chmod(path.c_str(), private_folder_mode);
    }
    return true;
}

bool PosixFiles::append_line(const std::filesystem::path& path, std::string_view line) {
    // The log lives in the shared temporary folder, where anyone may have put something at
    // its name first: a FIFO must not block us (O_NONBLOCK), and only a plain file of our own
    // may receive the lines (not one another user made and reads).
    Fd fd = open_fd(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, private_file_mode);
    if (!fd.valid()) return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
    std::string text(line);
    text += '\n';
    // One write per line, so lines of concurrent callers do not mix.
    const bool written = write_all(fd.get(), text);
    return fd.close() && written;
}

bool PosixFiles::owned_by_current_user(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool PosixFiles::copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto content = read_file(from);
    return content && write_private_file(to, *content);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace orvanta::platform::linux_backend
