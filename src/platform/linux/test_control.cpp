/*
 * Serves a Unix socket on which a client of the same user drives the program's windows, one JSON
 * object per line. One thread accepts connections and gives each its own reading thread, which
 * splits the bytes into lines, answers malformed ones itself and posts the rest to the main thread
 * through the shell. There the request's `op` picks a branch, and the answer goes back over the
 * same connection. Script and command results come through callbacks, so answers can arrive out of
 * order and the request's `id` is echoed to match them.
 */
#include "platform/linux/test_control.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/page_message.h"
#include "util/stage_marks.h"

namespace orvanta::platform::linux_backend {
namespace {

using nlohmann::json;

// Shared by the reading thread, the posted requests and the answer callbacks; the descriptor is
// closed when the last of them lets go, so a late answer cannot land on a reused descriptor
// number.
struct Connection {
    int fd;
    std::mutex write_mutex;
    explicit Connection(int f) : fd(f) {}
    ~Connection() { ::close(fd); }
    void send(const json& answer) {
        // With indent -1 the dump has no line breaks and escapes those inside strings, so the
        // added line feed is the only one. The replace handler puts U+FFFD for invalid UTF-8,
        // where the default handler would throw.
        const std::string line = answer.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
        // Both the reading thread and the main thread send; the lock covers the whole line so that
        // two answers never mix.
        std::lock_guard lock(write_mutex);
        std::size_t at = 0;
        while (at < line.size()) {
            // A send may take only part of the line, so the loop goes on from `at`. MSG_NOSIGNAL
            // makes a closed peer an error instead of a SIGPIPE; the rest of the answer is then
            // dropped.
            const ssize_t n = ::send(fd, line.data() + at, line.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
    }
};

json window_json(const GtkShell::WindowState& s) {
    return json{{"label", s.label}, {"uri", s.uri}, {"title", s.title}, {"visible", s.visible}, {"mapped", s.mapped},
                {"focused", s.focused}, {"x", s.bounds.x}, {"y", s.bounds.y}, {"w", s.bounds.w}, {"h", s.bounds.h}};
}

// A member of a request with the wrong type: the request is refused before it does anything.
struct BadMember {
    std::string name;
};

// Typed reads of a request's members (missing ones take the fallback).
struct Members {
    const json& request;
    std::string text(const char* name, std::string fallback = {}) const {
        auto v = string_member(request, name, std::move(fallback));
        if (!v) throw BadMember{name};
        return *v;
    }
    int integer(const char* name) const {
        auto v = integer_member(request, name, 0);
        // The range is checked before the narrowing cast: 3000000000 is refused, where the cast
        // would give -1294967296.
        if (!v || *v < INT32_MIN || *v > INT32_MAX) throw BadMember{name};
        return static_cast<int>(*v);
    }
    bool boolean(const char* name) const {
        auto v = bool_member(request, name, false);
        if (!v) throw BadMember{name};
        return *v;
    }
    json value(const char* name, json fallback = json()) const {
        auto it = request.find(name);
        return it == request.end() ? fallback : *it;
    }
    bool has(const char* name) const { return request.contains(name); }
};

}  // namespace

struct TestControl::Impl {
    GtkShell& shell;
    std::function<std::size_t()> live_requests;
    int listen_fd = -1;
    std::thread acceptor;

    explicit Impl(GtkShell& s) : shell(s) {}

    // Runs on the main thread.
    void handle(const json& request, const std::shared_ptr<Connection>& conn) {
        const json id = request.contains("id") ? request["id"] : json();
        try {
            handle_members(Members{request}, id, conn);
        } catch (const BadMember& bad) {
            json answer{{"id", id}, {"ok", false}, {"error", "bad request: member `" + bad.name + "`"}};
            conn->send(answer);
        }
    }

    void handle_members(const Members& request, const json& id, const std::shared_ptr<Connection>& conn) {
        // Holds copies of the connection and the id, since `eval` and `invoke` may call it after
        // this method has returned.
        auto reply = [conn, id](bool ok, json value) {
            json answer{{"id", id}, {"ok", ok}};
            answer[ok ? "value" : "error"] = std::move(value);
            conn->send(answer);
        };
        const std::string op = request.text("op");
        if (op == "windows") {
            json list = json::array();
            for (const auto& s : shell.window_states()) list.push_back(window_json(s));
            reply(true, list);
        } else if (op == "eval") {
            shell.evaluate(request.text("window"), request.text("script"),
                           [reply](util::Result<std::string> result) {
                               if (!result) { reply(false, result.error); return; }
                               reply(true, json::parse(*result.value, nullptr, false));
                           });
        } else if (op == "invoke") {
            PageCall call;
            call.command = request.text("command");
            call.args = request.value("args", json::object());
            shell.invoke_as(request.text("window"), std::move(call),
                            [this, reply](util::Result<json> result) {
                                // The result is copied and the answer posted, so it is made on the
                                // main thread whichever thread finishes the call.
                                shell.post([reply, result] {
                                    if (result) reply(true, *result.value);
                                    else reply(false, result.error);
                                });
                            });
        } else if (op == "tray") {
            reply(true, shell.tray_state());
        } else if (op == "tray_menu") {
            shell.choose_tray_item(request.text("item"));
            reply(true, nullptr);
        } else if (op == "tray_click") {
            shell.click_tray_icon();
            reply(true, nullptr);
        } else if (op == "load_unchecked") {
            shell.load_unchecked(request.text("window"), request.text("uri"));
            reply(true, nullptr);
        } else if (op == "window") {
            // The shell's window operations as the native side makes them.
            const std::string action = request.text("action");
            const std::string label = request.text("window");
            // Read for every action, before one is chosen, so a wrong type in any of the four
            // stops even `hide`. Missing members count as 0: `move` with only x = 10 goes to (10,
            // 0).
            const Bounds b{request.integer("x"), request.integer("y"), request.integer("w"), request.integer("h")};
            if (action == "show_no_activate") shell.show_no_activate(label, b);
            else if (action == "show_focused") shell.show_focused(label);
            else if (action == "show_focused_at") shell.show_focused_at(label, b);
            else if (action == "hide") shell.hide(label);
            else if (action == "move") shell.move(label, b.x, b.y);
            else if (action == "resize") shell.resize(label, b.w, b.h);
            else if (action == "set_interactive") shell.set_interactive(label, request.boolean("on"));
            else if (action == "set_title") shell.set_title(label, request.text("title"));
            else if (action == "close") shell.request_close(label);
            else { reply(false, "unknown window action " + action); return; }
            reply(true, nullptr);
        } else if (op == "emit") {
            // A native event, to one window or (without "window") to all.
            const json payload = request.value("payload");
            if (request.has("window")) {
                // The result of emit_to becomes `ok`; when it is false the answer carries a null
                // `error`.
                reply(shell.emit_to(request.text("window"), request.text("event"), payload), nullptr);
            } else {
                shell.emit_all(request.text("event"), payload);
                reply(true, nullptr);
            }
        } else if (op == "http") {
            // Requests the HTTP facility still holds: none once every page fetch ended.
            reply(true, json{{"live", live_requests ? static_cast<long long>(live_requests()) : -1}});
#ifdef ORVANTA_TESTING
        } else if (op == "stages") {
            // The stage stamps recorded since the last clear (microseconds since the epoch);
            // "clear": true starts a new measurement afterwards.
            json stamps = json::object();
            for (std::size_t i = 0; i < static_cast<std::size_t>(util::Stage::count_); ++i) {
                const auto stage = static_cast<util::Stage>(i);
                if (const auto t = util::stage_stamp(stage)) stamps[std::string(util::stage_name(stage))] = t;
            }
            // Compared as JSON, so only the boolean true clears; 1 or a string does not, and
            // neither is refused. The stamps were copied above, before this wipes them.
            if (request.value("clear", false) == json(true)) util::clear_stages();
            reply(true, stamps);
#endif
        } else if (op == "pid") {
            reply(true, static_cast<long long>(::getpid()));
        } else {
            reply(false, "unknown op " + op);
        }
    }

    void read_loop(std::shared_ptr<Connection> conn) {
        std::string buffer;
        std::size_t scanned = 0;  // bytes of buffer known to hold no line feed
        char chunk[8192];
        for (;;) {
            const ssize_t n = ::recv(conn->fd, chunk, sizeof(chunk), 0);
            if (n <= 0) return;
            buffer.append(chunk, static_cast<std::size_t>(n));
            // Each byte is looked at once, and the buffer is shortened once per read, so a
            // long line or many short ones cost time in proportion to their size.
            std::size_t start = 0;
            // The first search skips bytes already scanned; later ones begin after the last line.
            // With 100 bytes held and 50 more bringing a line feed at index 120, the search starts
            // at 100, the line is bytes 0 to 119, and 29 bytes stay for the next read.
            for (auto nl = buffer.find('\n', scanned); nl != std::string::npos; nl = buffer.find('\n', start)) {
                const std::string_view line = std::string_view(buffer).substr(start, nl - start);
                start = nl + 1;
                // Parsing without exceptions gives a discarded value on bad text, which is not an
                // object, so it is answered like an array or an empty line.
                json request = json::parse(line, nullptr, false);
                if (!request.is_object()) {
                    conn->send(json{{"ok", false}, {"error", "bad request"}});
                    continue;
                }
                // The reader keeps the last of a repeated member; a command must not get a
                // value the sender may not have meant (set_tray_labels calls it an argument error).
                if (repeats_a_member(line)) {
                    json id = request.contains("id") ? request["id"] : json();
                    conn->send(json{{"id", id}, {"ok", false}, {"error", "bad request: a member is given twice"}});
                    continue;
                }
                shell.post([this, request, conn] { handle(request, conn); });
            }
            // Must come after the loop, because `line` and `start` refer to the buffer as it was.
            buffer.erase(0, start);
            scanned = buffer.size();
        }
    }

    void accept_loop() {
        for (;;) {
            const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR) continue;
                return;
            }
            ucred cred{};
            socklen_t len = sizeof(cred);
            // The kernel reports the peer's user id; a connection from another user is closed
            // without an answer.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
                ::close(fd);
                continue;
            }
            auto conn = std::make_shared<Connection>(fd);
            std::thread([this, conn] { read_loop(conn); }).detach();
        }
    }
};

// Gives null when the path is too long or the socket cannot be set up. An old socket file is
// unlinked first, since bind fails on a path that exists.
std::unique_ptr<TestControl> TestControl::open(GtkShell& shell, const std::filesystem::path& path,
                                               std::function<std::size_t()> live_requests) {
    auto impl = std::make_unique<Impl>(shell);
    impl->live_requests = std::move(live_requests);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    if (p.size() >= sizeof(addr.sun_path)) return nullptr;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    ::unlink(p.c_str());
    impl->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mask takes all but owner read and write from the new socket file: 0777 without 0177 is
    // 0600, in force from the moment bind makes it. The umask belongs to the whole process, so it
    // is put back right after.
    const mode_t old = ::umask(0177);
    const bool bound = impl->listen_fd >= 0 &&
                       ::bind(impl->listen_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::umask(old);
    if (!bound || ::listen(impl->listen_fd, 8) != 0) {
        if (impl->listen_fd >= 0) ::close(impl->listen_fd);
        return nullptr;
    }
    Impl* raw = impl.get();
    impl->acceptor = std::thread([raw] { raw->accept_loop(); });
    impl->acceptor.detach();
    return std::unique_ptr<TestControl>(new TestControl(std::move(impl)));
}

TestControl::TestControl(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TestControl::~TestControl() = default;

}  // namespace orvanta::platform::linux_backend
