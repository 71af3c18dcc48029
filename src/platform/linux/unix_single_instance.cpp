/*
 * Lets one instance run per folder and hands later starts over to it. An flock on a file in a
 * private folder decides who is first; the holder listens on a Unix socket from a thread of its
 * own. A later start connects, sends its arguments and working directory as one line of JSON and
 * waits for a short reply, while the first posts the message to its callback. Reads and writes on
 * the socket run against a deadline, so a silent peer holds them up only for a limited time.
 */
#include "platform/linux/unix_single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

namespace orvanta::platform::linux_backend {
namespace {

constexpr std::size_t kMaxMessage = 256 * 1024;

// Closes the descriptor on every way out unless release gave it up; a copy would close the same
// number twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() { int f = fd; fd = -1; return f; }
};

// The result of mkdir is ignored since the folder may exist; the checks after it decide. lstat
// does not follow a symbolic link, so a link is refused, and a folder with mode 0755 is tightened
// to 0700.
bool private_folder(const std::filesystem::path& folder) {
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

std::optional<sockaddr_un> address(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    // The array must also hold the ending zero byte, so with Linux's 108 bytes the longest path is
    // 107.
    if (p.size() >= sizeof(addr.sun_path)) return std::nullopt;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return addr;
}

bool peer_is_me(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

// Waits until fd is ready for `events`, up to the deadline.
bool wait_fd(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Worked out anew in each round, so an interrupted poll does not lengthen the wait; less
        // than a whole millisecond counts as no time left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

bool write_all(int fd, const std::string& data, std::chrono::steady_clock::time_point deadline) {
    std::size_t at = 0;
    while (at < data.size()) {
        if (!wait_fd(fd, POLLOUT, deadline)) return false;
        const ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives the text before the first line feed and drops what follows it. A peer that closes early, a
// passed deadline or too long a line without a feed gives nothing.
std::optional<std::string> read_line(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string out;
    char buf[4096];
    while (out.size() < kMaxMessage) {
        if (!wait_fd(fd, POLLIN, deadline)) return std::nullopt;
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        out.append(buf, static_cast<std::size_t>(n));
        if (auto nl = out.find('\n'); nl != std::string::npos) return out.substr(0, nl);
    }
    return std::nullopt;
}

int connect_to(const sockaddr_un& addr) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0) return -1;
    if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) return -1;
    return fd.release();
}

}  // namespace

UnixSingleInstance::UnixSingleInstance(std::filesystem::path folder,
                                       std::function<void(std::function<void()>)> post_to_main, int reach_ms)
    : folder_(std::move(folder)), post_(std::move(post_to_main)), reach_ms_(reach_ms) {}

// The order matters: shutdown wakes the blocked accept, the join waits for the server thread, and
// only then is the descriptor closed, so its number cannot be reused under that thread. The lock
// goes last, so no successor becomes first while this one still serves.
UnixSingleInstance::~UnixSingleInstance() {
    if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
    if (server_.joinable()) server_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

InstanceRole UnixSingleInstance::acquire(const InstanceMessage& mine, std::function<void(InstanceMessage)> on_second) {
    if (!private_folder(folder_)) {
        std::fprintf(stderr, "orvanta: the instance folder %s is not private; running without the guard\n", folder_.c_str());
        return InstanceRole::Alone;
    }
    const auto sock_path = folder_ / "instance.sock";
    const auto addr = address(sock_path);
    if (!addr) return InstanceRole::Alone;

    // The kernel drops the lock when its holder ends, even by a crash, so a leftover lock file
    // does no harm. O_CLOEXEC keeps programs started later from holding it on.
    lock_fd_ = ::open((folder_ / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
        // First instance: a socket left by an instance that ended is stale.
        ::unlink(sock_path.c_str());
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.fd < 0 || ::bind(fd.fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0 ||
            ::listen(fd.fd, 8) != 0) {
            // Holding the lock without a socket would make every later start wait and then
            // run as a second instance on the same data: give the guard up and do not start.
            failure_ = std::string("cannot open the instance socket: ") + std::strerror(errno);
            ::close(lock_fd_);
            lock_fd_ = -1;
            return InstanceRole::Failed;
        }
        ::chmod(sock_path.c_str(), 0600);
        // Set before the thread starts, because serve reads it.
        listen_fd_ = fd.release();
        server_ = std::thread([this, on_second = std::move(on_second)] { serve(on_second); });
        return InstanceRole::First;
    }
    if (lock_fd_ >= 0) { ::close(lock_fd_); lock_fd_ = -1; }

    // Another instance holds the guard. It may still be starting, so keep trying to reach it.
    nlohmann::json msg{{"args", mine.args}, {"cwd", mine.cwd}};
    const std::string line = msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // One deadline for all attempts together, including the sending and the wait for the reply.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(reach_ms_);
    while (std::chrono::steady_clock::now() < deadline) {
        Fd fd(connect_to(*addr));
        if (fd.fd >= 0) {
            if (!peer_is_me(fd.fd)) return InstanceRole::Alone;
            if (write_all(fd.fd, line, deadline)) {
                read_line(fd.fd, deadline);  // the acknowledgement; its absence changes nothing
                return InstanceRole::HandedOver;
            }
        }
        ::usleep(100 * 1000);
    }
    return InstanceRole::Alone;
}

// Takes one client at a time, with five seconds for its line and the reply together; a client of
// another user or one that sends no full line is skipped.
void UnixSingleInstance::serve(std::function<void(InstanceMessage)> on_second) {
    for (;;) {
        const int raw = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (raw < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        Fd fd(raw);
        if (!peer_is_me(fd.fd)) continue;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto line = read_line(fd.fd, deadline);
        if (!line) continue;
        auto parsed = nlohmann::json::parse(*line, nullptr, false);
        InstanceMessage message;
        // Wrong parts are left out, not refused: args of ["a", 5, "b"] give a and b, and a line
        // that is no object still reaches the callback as an empty message.
        if (parsed.is_object()) {
            if (parsed.contains("args") && parsed["args"].is_array())
                for (const auto& a : parsed["args"]) if (a.is_string()) message.args.push_back(a.get<std::string>());
            if (parsed.contains("cwd") && parsed["cwd"].is_string()) message.cwd = parsed["cwd"].get<std::string>();
        }
        write_all(fd.fd, "ok\n", deadline);
        post_([on_second, message = std::move(message)] { on_second(message); });
    }
}

}  // namespace orvanta::platform::linux_backend
