#pragma once
// A control channel for the desktop tests, built only into testing builds and opened only
// under a test profile: a Unix socket (mode 0600) on which a test sends one JSON request per
// line and gets one JSON answer per line. See tests/desktop/README.md for the requests.
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/linux/gtk_shell.h"

namespace orvanta::platform::linux_backend {

class TestControl {
public:
    // Starts listening at `path`; false when the socket cannot be opened. `live_requests`
    // counts the HTTP facility's unfinished requests (the "http" request); `grabs` tells
    // which floating windows the mouse hook holds its press grab on (the "grabs" request).
    struct Grabs {
        bool toolbar = false, popup = false;
    };
    static std::unique_ptr<TestControl> open(GtkShell& shell, const std::filesystem::path& path,
                                             std::function<std::size_t()> live_requests = {},
                                             std::function<Grabs()> grabs = {});
    ~TestControl();
    TestControl(const TestControl&) = delete;
    TestControl& operator=(const TestControl&) = delete;

    struct Impl;

private:
    explicit TestControl(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform::linux_backend
