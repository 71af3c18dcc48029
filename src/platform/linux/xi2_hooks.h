#pragma once
// The global input hooks on X11, from XInput2 raw events on the root window (they reach us
// whatever window has the pointer or the focus).
//
// X11 cannot hold an event back once it happened, so "swallow" is realised around it:
// - presses on our own toolbar and popup are caught before anyone sees them by a passive,
//   synchronous button grab on each of those windows, held while set_swallow_areas gives
//   the window an area. The grab freezes the pointer at the press until the handler has
//   judged it: a swallowed press (and its release) then comes to us alone, a passed one
//   (a wheel turn, a click on the interactive popup) is replayed to the window as if
//   nothing had caught it. Motion is never grabbed, so the pages keep their hover styles
//   and the pointer its shape;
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
    void set_floating_windows(WindowId toolbar, WindowId popup) override;
    std::unique_ptr<KeyHookSession> start_key_hook(KeyHandler handler) override;

    // Which floating windows are grabbed now (for tests and diagnostics).
    bool toolbar_grabbed() const { return grabs_held_.load(std::memory_order_relaxed) & 1; }
    bool popup_grabbed() const { return grabs_held_.load(std::memory_order_relaxed) & 2; }
    int grabs_held() const { return int(toolbar_grabbed()) + int(popup_grabbed()); }

private:
    // What the hook's thread is to catch: our two floating windows and whether each takes
    // presses now.
    struct Floating {
        WindowId toolbar, popup;
        bool toolbar_catches = false, popup_catches = false;
    };

    std::shared_ptr<InputState> input_;
    WakePipe wake_;
    std::atomic<bool> stop_{false};
    std::mutex floating_mutex_;
    Floating floating_;
    bool floating_changed_ = false;
    std::atomic<int> grabs_held_{0};  // bit 0 the toolbar, bit 1 the popup
};

// Names of cursors that show the text I-beam (XFixes reports the name of the theme cursor).
bool is_ibeam_cursor_name(const char* name);

}  // namespace orvanta::platform::linux_backend
