#pragma once
// The optional diagnostic trace of the capture decisions. Off unless `OV_DEBUG` exists; then
// every call appends one line to "orvanta-debug.log" in the temporary folder. Callers pass
// lines that name applications, flags and lengths, never the user's text.
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/files.h"

namespace orvanta::main {

struct Environment;

inline constexpr std::string_view debug_log_file_name = "orvanta-debug.log";

// How the subsystems below receive the log: a function to call with one formatted line.
using DebugLine = std::function<void(std::string_view message)>;

class DebugLog {
public:
    // On when the environment has `OV_DEBUG`; `files` must outlive the log.
    DebugLog(const Environment& env, platform::Files& files);

    bool enabled() const { return enabled_; }

    // Appends the message and a line feed in one write, creating the file private to the
    // user and refusing a symbolic link in its place. A line break inside the message is
    // written as a space, so each call is exactly one line. Failures are ignored.
    // Callable from any thread: each call opens, writes and closes the file.
    void write(std::string_view message) const;

    // A DebugLine that writes to this log (nothing at all while the log is off). The log
    // must outlive every copy of it; the start-up keeps it for the life of the process.
    DebugLine line_writer() const;

private:
    bool enabled_;
    std::filesystem::path file_;
    platform::Files& files_;
};

}  // namespace orvanta::main
