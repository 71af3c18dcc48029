#include "platform/linux/atspi_accessibility.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/linux/atspi_client.h"
#include "platform/linux/atspi_protocol.h"

extern char** environ;

namespace orvanta::platform::linux_backend {

using nlohmann::json;
namespace proto = atspi_protocol;

namespace {

// What a caller waits for one answer: the bus deadline and a margin.
constexpr int ANSWER_MS = 1200;

}  // namespace

class AtspiChannel {
public:
    virtual ~AtspiChannel() = default;
    virtual bool ready() = 0;
    virtual bool remote() const = 0;
    virtual std::optional<FocusedFacts> facts(std::uint32_t pid) = 0;
    virtual std::optional<bool> password(std::uint32_t pid) = 0;
    struct Selection {
        bool password = false;
        int ranges = 0;
        int start = 0, end = 0;
        bool had_selection = false;
        std::uint64_t handle = 0;
    };
    virtual std::optional<Selection> selection(std::uint32_t pid) = 0;
    virtual std::optional<std::string> range_text(std::uint64_t handle, int start, int end) = 0;
    virtual bool range_select(std::uint64_t handle, int start, int end, bool had_selection) = 0;
    virtual void release(std::uint64_t handle) = 0;
    virtual std::optional<Rect> caret(std::uint32_t pid) = 0;
};

namespace {

// The in-process worker: every libatspi call on one thread of ours. The thread shares
// its state with the channel, so a channel can go while a call hangs on the bus.
class WorkerChannel final : public AtspiChannel {
public:
    WorkerChannel() : state_(std::make_shared<State>()) {
        std::thread([state = state_] { main(*state); }).detach();
    }
    ~WorkerChannel() override {
        {
            std::lock_guard l(state_->mutex);
            state_->stop = true;
        }
        state_->wake.notify_all();
    }
    bool ready() override {
        std::unique_lock l(state_->mutex);
        // The first answer may take the bus check and libatspi's start; nobody waits longer.
        state_->started.wait_for(l, std::chrono::milliseconds(2 * ANSWER_MS),
                                 [this] { return state_->initialised.has_value(); });
        return state_->initialised.value_or(false);
    }
    bool remote() const override { return false; }

    std::optional<FocusedFacts> facts(std::uint32_t pid) override {
        auto out = std::make_shared<std::optional<FocusedFacts>>();
        if (!run([out, pid] { *out = atspi_client::focused_facts(pid); })) return std::nullopt;
        return *out;
    }
    std::optional<bool> password(std::uint32_t pid) override {
        auto out = std::make_shared<std::optional<bool>>();
        if (!run([out, pid] { *out = atspi_client::focused_is_password(pid); })) return std::nullopt;
        return *out;
    }
    std::optional<Selection> selection(std::uint32_t pid) override {
        struct Box {
            std::mutex m;
            bool abandoned = false;
            std::optional<atspi_client::Selection> out;
        };
        auto box = std::make_shared<Box>();
        const bool in_time = run([box, pid] {
            auto found = atspi_client::focused_selection(pid);
            std::lock_guard l(box->m);
            if (box->abandoned) {
                // Nobody waits for it any more: give the reference back here.
                if (found) atspi_client::release(found->text);
                return;
            }
            box->out = found;
        });
        std::lock_guard l(box->m);
        if (!in_time) {
            box->abandoned = true;
            if (box->out) {
                void* text = box->out->text;
                post([text] { atspi_client::release(text); });
            }
            return std::nullopt;
        }
        if (!box->out) return std::nullopt;
        const auto& sel = *box->out;
        return Selection{sel.password, sel.ranges, sel.start, sel.end, sel.had_selection,
                         reinterpret_cast<std::uintptr_t>(sel.text)};
    }
    std::optional<std::string> range_text(std::uint64_t handle, int start, int end) override {
        auto out = std::make_shared<std::optional<std::string>>();
        if (!run([out, handle, start, end] { *out = atspi_client::range_text(to_text(handle), start, end); }))
            return std::nullopt;
        return *out;
    }
    bool range_select(std::uint64_t handle, int start, int end, bool had) override {
        auto ok = std::make_shared<bool>(false);
        if (!run([ok, handle, start, end, had] { *ok = atspi_client::range_select(to_text(handle), start, end, had); }))
            return false;
        return *ok;
    }
    void release(std::uint64_t handle) override {
        post([handle] { atspi_client::release(to_text(handle)); });
    }
    std::optional<Rect> caret(std::uint32_t pid) override {
        auto out = std::make_shared<std::optional<Rect>>();
        if (!run([out, pid] { *out = atspi_client::focused_caret(pid); })) return std::nullopt;
        return *out;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake, started;
        std::deque<std::function<void()>> tasks;
        std::optional<bool> initialised;
        bool stop = false;
    };

    static void* to_text(std::uint64_t handle) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)); }

    bool run(std::function<void()> task) {
        if (!ready()) return false;
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        post([task = std::move(task), done] {
            task();
            done->set_value();
        });
        return future.wait_for(std::chrono::milliseconds(ANSWER_MS)) == std::future_status::ready;
    }
    void post(std::function<void()> task) {
        {
            std::lock_guard l(state_->mutex);
            state_->tasks.push_back(std::move(task));
        }
        state_->wake.notify_one();
    }
    static void main(State& s) {
        pthread_setname_np(pthread_self(), "ov-atspi");
        const bool ok = atspi_client::init();
        {
            std::lock_guard l(s.mutex);
            s.initialised = ok;
        }
        s.started.notify_all();
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock l(s.mutex);
                s.wake.wait(l, [&] { return s.stop || !s.tasks.empty(); });
                if (s.stop) return;
                task = std::move(s.tasks.front());
                s.tasks.pop_front();
            }
            task();
        }
    }

    std::shared_ptr<State> state_;
};

// The helper process, asked over a socket pair, one question at a time.
class HelperChannel final : public AtspiChannel {
public:
    // Starts the helper; check started().
    explicit HelperChannel(const std::string& program) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3);  // the helper's end becomes its fd 3
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--fd"), const_cast<char*>("3"),
                        nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = -1;
            return;
        }
        fd_ = fds[0];
    }
    ~HelperChannel() override {
        if (fd_ >= 0) close(fd_);  // the helper ends when its socket closes
        if (pid_ > 0) {
            for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waitpid(pid_, nullptr, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
    }
    bool started() const { return fd_ >= 0; }
    bool remote() const override { return true; }

    bool ready() override {
        std::lock_guard l(mutex_);
        if (ready_) return *ready_;
        // A helper that has not answered yet (its bus check and libatspi's start) is asked
        // again later; only its own answer is kept.
        const auto now = std::chrono::steady_clock::now();
        if (now < next_ready_check_) return false;
        const auto answer = ask_locked({{"op", "ready"}}, 2 * ANSWER_MS);
        if (answer) ready_ = answer->value("ok", false);
        else next_ready_check_ = now + std::chrono::seconds(5);
        return ready_.value_or(false);
    }
    std::optional<FocusedFacts> facts(std::uint32_t pid) override {
        const auto a = ask({{"op", "facts"}, {"pid", pid}});
        if (!a || !a->contains("facts")) return std::nullopt;
        return proto::facts_from_json((*a)["facts"]);
    }
    std::optional<bool> password(std::uint32_t pid) override {
        const auto a = ask({{"op", "password"}, {"pid", pid}});
        if (!a || !a->contains("password") || !(*a)["password"].is_boolean()) return std::nullopt;
        return (*a)["password"].get<bool>();
    }
    std::optional<Selection> selection(std::uint32_t pid) override {
        const auto a = ask({{"op", "selection"}, {"pid", pid}});
        if (!a || !a->value("present", false)) return std::nullopt;
        return Selection{a->value("password", false), a->value("ranges", 0), a->value("start", 0), a->value("end", 0),
                         a->value("had_selection", false), a->value("handle", std::uint64_t{0})};
    }
    std::optional<std::string> range_text(std::uint64_t handle, int start, int end) override {
        const auto a = ask({{"op", "text"}, {"handle", handle}, {"start", start}, {"end", end}});
        if (!a || !a->contains("text") || !(*a)["text"].is_string()) return std::nullopt;
        return (*a)["text"].get<std::string>();
    }
    bool range_select(std::uint64_t handle, int start, int end, bool had) override {
        const auto a = ask({{"op", "select"}, {"handle", handle}, {"start", start}, {"end", end}, {"had", had}});
        return a && a->value("ok", false);
    }
    void release(std::uint64_t handle) override { ask({{"op", "release"}, {"handle", handle}}); }
    std::optional<Rect> caret(std::uint32_t pid) override {
        const auto a = ask({{"op", "caret"}, {"pid", pid}});
        if (!a || !a->contains("rect")) return std::nullopt;
        return proto::rect_from_json((*a)["rect"]);
    }

private:
    std::optional<json> ask(json question) {
        if (!ready()) return std::nullopt;
        std::lock_guard l(mutex_);
        return ask_locked(std::move(question), ANSWER_MS);
    }

    std::optional<json> ask_locked(json question, int timeout_ms) {
        if (fd_ < 0) return std::nullopt;
        const std::uint64_t id = ++next_id_;
        question["id"] = id;
        const std::string line = question.dump() + "\n";
        std::size_t sent = 0;
        while (sent < line.size()) {
            const ssize_t n = send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return std::nullopt;
            sent += static_cast<std::size_t>(n);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (true) {
            // Answers of questions that timed out earlier are skipped by their id.
            for (auto nl = buffer_.find('\n'); nl != std::string::npos; nl = buffer_.find('\n')) {
                json answer = json::parse(buffer_.substr(0, nl), nullptr, false);
                buffer_.erase(0, nl + 1);
                if (answer.is_object() && answer.value("id", std::uint64_t{0}) == id) return answer;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[65536];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    std::mutex mutex_;
    int fd_ = -1;
    pid_t pid_ = -1;
    std::optional<bool> ready_;
    std::chrono::steady_clock::time_point next_ready_check_{};
    std::uint64_t next_id_ = 0;
    std::string buffer_;
};

std::string helper_program(std::string given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("OV_ATSPI_HELPER"); env && *env) return env;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto candidate = self.parent_path() / "orvanta-atspi-helper";
    return std::filesystem::exists(candidate, ec) ? candidate.string() : std::string();
}

// One range of the focused element's selection, asked through the channel.
class FocusedRange final : public TextRange {
public:
    FocusedRange(std::shared_ptr<AtspiChannel> channel, const AtspiChannel::Selection& s)
        : channel_(std::move(channel)), handle_(s.handle), start_(s.start), end_(s.end), had_(s.had_selection) {}
    ~FocusedRange() override { channel_->release(handle_); }
    std::optional<bool> is_caret() override { return start_ == end_; }
    bool move_start_back(std::size_t characters) override {
        // AT-SPI offsets count characters (Unicode scalar values), as the caller does.
        const std::size_t back = std::min<std::size_t>(characters, static_cast<std::size_t>(std::max(start_, 0)));
        start_ -= static_cast<int>(back);
        return true;
    }
    std::optional<std::string> text() override { return channel_->range_text(handle_, start_, end_); }
    bool select() override { return channel_->range_select(handle_, start_, end_, had_); }

private:
    std::shared_ptr<AtspiChannel> channel_;
    std::uint64_t handle_;
    int start_, end_;
    bool had_;
};

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::function<std::uint32_t()> foreground_pid, std::string helper)
    : foreground_pid_(std::move(foreground_pid)) {
    const std::string program = helper_program(std::move(helper));
    if (!program.empty()) {
        auto remote = std::make_shared<HelperChannel>(program);
        if (remote->started()) channel_ = remote;
    }
    if (!channel_) channel_ = std::make_shared<WorkerChannel>();
}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::has_client() { return channel_->ready(); }
bool AtspiAccessibility::uses_helper() const { return channel_->remote(); }

std::optional<FocusedFacts> AtspiAccessibility::focused_facts() {
    if (!has_client()) return std::nullopt;
    return channel_->facts(foreground_pid_ ? foreground_pid_() : 0);
}

std::optional<FocusedSelection> AtspiAccessibility::focused_selection() {
    if (!has_client()) return std::nullopt;
    const auto s = channel_->selection(foreground_pid_ ? foreground_pid_() : 0);
    if (!s) return std::nullopt;
    FocusedSelection out;
    out.password = s->password;
    out.range_count = static_cast<std::size_t>(std::max(s->ranges, 0));
    out.first = std::make_unique<FocusedRange>(channel_, *s);
    return out;
}

bool AtspiAccessibility::focused_is_password() {
    if (!has_client()) return false;
    return channel_->password(foreground_pid_ ? foreground_pid_() : 0).value_or(false);
}

std::optional<Rect> AtspiAccessibility::focused_caret(std::uint32_t pid) {
    if (!has_client()) return std::nullopt;
    return channel_->caret(pid);
}

int run_atspi_helper(int fd) {
    const bool ok = atspi_client::init();
    std::map<std::uint64_t, void*> texts;
    std::uint64_t next_handle = 0;
    std::string buffer;
    char chunk[4096];
    while (true) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;  // orvanta has gone
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (auto nl = buffer.find('\n'); nl != std::string::npos; nl = buffer.find('\n')) {
            const json q = json::parse(buffer.substr(0, nl), nullptr, false);
            buffer.erase(0, nl + 1);
            if (!q.is_object()) continue;
            json a = {{"id", q.value("id", std::uint64_t{0})}};
            const std::string op = q.value("op", "");
            const auto pid = q.value("pid", std::uint32_t{0});
            if (op == "ready") {
                a["ok"] = ok;
            } else if (!ok) {
                // Without a bus every question has no answer.
            } else if (op == "facts") {
                if (auto f = atspi_client::focused_facts(pid)) a["facts"] = proto::facts_to_json(*f);
            } else if (op == "password") {
                if (auto p = atspi_client::focused_is_password(pid)) a["password"] = *p;
            } else if (op == "selection") {
                if (auto s = atspi_client::focused_selection(pid)) {
                    const std::uint64_t h = ++next_handle;
                    texts[h] = s->text;
                    a.update({{"present", true}, {"password", s->password}, {"ranges", s->ranges}, {"start", s->start},
                              {"end", s->end}, {"had_selection", s->had_selection}, {"handle", h}});
                }
            } else if (op == "text" || op == "select") {
                const auto it = texts.find(q.value("handle", std::uint64_t{0}));
                if (it != texts.end()) {
                    const int start = q.value("start", 0), end = q.value("end", 0);
                    if (op == "text") {
                        if (auto t = atspi_client::range_text(it->second, start, end)) a["text"] = *t;
                    } else {
                        a["ok"] = atspi_client::range_select(it->second, start, end, q.value("had", false));
                    }
                }
            } else if (op == "release") {
                const auto it = texts.find(q.value("handle", std::uint64_t{0}));
                if (it != texts.end()) {
                    atspi_client::release(it->second);
                    texts.erase(it);
                }
            } else if (op == "caret") {
                if (auto r = atspi_client::focused_caret(pid)) a["rect"] = proto::rect_to_json(*r);
            }
            const std::string line = a.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
            std::size_t sent = 0;
            while (sent < line.size()) {
                const ssize_t w = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
                if (w <= 0) return 0;
                sent += static_cast<std::size_t>(w);
            }
        }
    }
    for (auto& [h, t] : texts) atspi_client::release(t);
    return 0;
}

}  // namespace orvanta::platform::linux_backend
