#pragma once
// Helpers for backend tests that run in the virtual X session: skipping without a display,
// starting the GTK fixture or another program (ended by its PID), xdotool, and waiting
// for a condition with a generous time-out.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <memory>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvanta::testing_x11 {

// Moves the pointer through XTest, so the hooks see raw motion (x11_pointer.cpp).
void move_pointer_with_motion(int x, int y);
// A stand-in settings daemon announcing a double-click time, until released.
void* own_xsettings(int double_click_ms);
void release_xsettings(void* handle);
// Another client's passive grab of button 1 on `window`, until released.
void* hold_button_grab(unsigned long window);
void release_button_grab(void* handle);

inline bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

#define OV_REQUIRE_DISPLAY()                                        \
    do {                                                            \
        if (!::orvanta::testing_x11::have_display()) GTEST_SKIP() << "no X display"; \
    } while (0)

// Output of a shell command (stdout, trailing newline removed).
inline std::string sh(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A program of the test, ended with SIGTERM (then SIGKILL) by its PID.
class Program {
public:
    // `env` entries ("NAME=value") are added to the test's environment.
    explicit Program(std::vector<std::string> argv, std::vector<std::string> env = {}) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Program() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    pid_t pid() const { return pid_; }

    // The X window of this process that xdotool finds by its PID, activated and focused.
    std::string window() {
        std::string id;
        wait_until([&] {
            id = sh("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null | tail -1");
            return !id.empty();
        }, 10000);
        return id;
    }

private:
    pid_t pid_ = -1;
};

// mousepad without remembered settings or sessions, so an earlier test's document never
// comes back.
inline std::unique_ptr<Program> start_mousepad(const std::string& file) {
    return std::make_unique<Program>(std::vector<std::string>{"mousepad", "--disable-server", file},
                                     std::vector<std::string>{"GSETTINGS_BACKEND=memory"});
}

inline void activate(const std::string& window) {
    // --sync waits for ever when the window manager does not comply: bound it.
    sh("timeout 5 xdotool windowactivate --sync " + window + " 2>/dev/null");
    sh("timeout 5 xdotool windowfocus --sync " + window + " 2>/dev/null");
}

// The GTK fixture with the given extra arguments, its fields dumped to files.
class GtkFixture {
public:
    explicit GtkFixture(std::vector<std::string> extra = {}) : dump_(make_dump()) {
        std::vector<std::string> argv = {OV_FIXTURE, "--dump", dump_};
        argv.insert(argv.end(), extra.begin(), extra.end());
        program_ = std::make_unique<Program>(argv);
        window_ = program_->window();
        if (!window_.empty()) {
            activate(window_);
            // The first changes of GTK's focus settle a little after the window is active.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    ~GtkFixture() {
        program_.reset();
        for (const char* s : {".entry", ".area", ".password"}) std::remove((dump_ + s).c_str());
    }
    const std::string& window() const { return window_; }
    pid_t pid() const { return program_->pid(); }
    std::string field(const std::string& name) const { return read_file(dump_ + "." + name); }

private:
    static std::string make_dump() {
        static int n = 0;
        return "/tmp/ov-fixture-" + std::to_string(getpid()) + "-" + std::to_string(++n);
    }
    std::string dump_;
    std::unique_ptr<Program> program_;
    std::string window_;
};

// The client area of a window on the screen (xwininfo's absolute corner and size).
struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};
inline Geometry geometry(const std::string& window) {
    Geometry g;
    std::istringstream in(sh("xwininfo -id " + window));
    std::string line;
    auto value = [](const std::string& l) { return std::atoi(l.c_str() + l.find(':') + 1); };
    while (std::getline(in, line)) {
        if (line.find("Absolute upper-left X") != std::string::npos) g.x = value(line);
        if (line.find("Absolute upper-left Y") != std::string::npos) g.y = value(line);
        if (line.find("  Width:") != std::string::npos) g.w = value(line);
        if (line.find("  Height:") != std::string::npos) g.h = value(line);
    }
    return g;
}

// The screen of the session, as the root window spans it.
inline Geometry screen_geometry() { return geometry(sh("xwininfo -root | awk '/Window id:/{print $4}'")); }

}  // namespace orvanta::testing_x11
