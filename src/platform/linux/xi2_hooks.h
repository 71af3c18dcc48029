#pragma once
// The global input hooks on X11, from XInput2 raw events on the root window (they reach us
// whatever window has the pointer or the focus).
//
// X11 cannot hold an event back once it happened, so "swallow" is realised around it:
// - presses on our own toolbar and popup land on input-only catcher windows of ours that
//   cover the areas given to set_swallow_areas, so the window below never sees them; a
//   wheel turn on a catcher is replayed to the window below with the catcher lifted;
// - a key the key handler swallows has reached the application already, so it is taken
//   back with one BackSpace.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/hooks.h"
#include "platform/linux/xi2_input_state.h"

namespace orvanta::platform::linux_backend {

// A pipe that wakes a thread blocked in poll().
class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    int fd() const { return fds_[0]; }
    void wake();   // async-signal-safe and non-blocking
    void drain();

private:
    int fds_[2] = {-1, -1};
};

class Xi2Hooks final : public Hooks {
public:
    explicit Xi2Hooks(std::shared_ptr<InputState> input);
    ~Xi2Hooks() override;

    std::string run_mouse_hook(MouseHandler handler) override;
    void stop_mouse_hook() override;
    void set_swallow_areas(std::optional<Rect> toolbar, std::optional<Rect> popup) override;
    std::unique_ptr<KeyHookSession> start_key_hook(KeyHandler handler) override;

private:
    struct Areas {
        std::optional<Rect> toolbar, popup;
    };

    std::shared_ptr<InputState> input_;
    WakePipe wake_;
    std::atomic<bool> stop_{false};
    std::mutex areas_mutex_;
    std::optional<Areas> pending_areas_;
};

// Names of cursors that show the text I-beam (XFixes reports the name of the theme cursor).
bool is_ibeam_cursor_name(const char* name);

}  // namespace orvanta::platform::linux_backend
