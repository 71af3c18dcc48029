#pragma once
// The desktop on X11: windows and their facts from EWMH properties and /proc, the cursor
// from XFixes (through the mouse hook's listener), monitors from XRandR and _NET_WORKAREA,
// synthetic keys through XTest. One connection of its own, used under a mutex; window
// moves asked for by the hook go through a small worker so the hook never waits.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/desktop.h"
#include "platform/linux/xi2_input_state.h"

namespace orvanta::platform::linux_backend {

class XDisplay;

class X11Desktop final : public Desktop {
public:
    // `input` is shared with the mouse hook's listener. `caret` answers the caret of the
    // focused element when it belongs to the process given (from the accessibility layer).
    using CaretSource = std::function<std::optional<Rect>(std::uint32_t pid)>;
    X11Desktop(std::shared_ptr<InputState> input, CaretSource caret = {});
    ~X11Desktop() override;

    bool ok() const;
    // The process that owns a window (_NET_WM_PID), 0 when unknown.
    std::uint32_t window_pid(WindowId window);

    WindowId foreground_window() override;
    WindowId window_at(std::int32_t x, std::int32_t y) override;
    WindowFacts window_facts(WindowId window) override;
    WindowFacts window_facts_without_caret(WindowId window) override;
    UserState user_state() override;
    std::optional<FocusedControl> focused_control() override { return std::nullopt; }
    std::optional<Point> cursor_pos() override;
    bool cursor_is_ibeam() override;
    MonitorFacts monitor_at(std::int32_t x, std::int32_t y) override;
    std::uint32_t last_input_tick() override;
    std::uint32_t double_click_time() override { return double_click_ms_; }
    Modifiers modifiers_down() override;
    void send_ctrl_chord(ChordKey key) override;
    void send_key_tap(TapKey key) override;
    bool set_foreground(WindowId window) override;
    void hide_window(WindowId window) override;
    void move_window_async(WindowId window, std::int32_t x, std::int32_t y) override;

    // GTK's default double-click time, when the desktop's settings daemon does not say.
    static constexpr std::uint32_t DOUBLE_CLICK_MS = 400;

private:
    unsigned long client_window(unsigned long w);
    unsigned long top_level_of(unsigned long w);
    WindowFacts facts_of(WindowId window, bool with_caret);
    void run_mover();

    std::shared_ptr<InputState> input_;
    std::uint32_t double_click_ms_ = DOUBLE_CLICK_MS;  // read once at start
    CaretSource caret_;
    std::mutex mutex_;
    std::unique_ptr<XDisplay> display_;

    struct Move {
        WindowId window;
        std::int32_t x, y;
    };
    std::mutex move_mutex_;
    std::condition_variable move_wake_;
    std::optional<Move> pending_move_;
    bool stopping_ = false;
    std::thread mover_;
};

}  // namespace orvanta::platform::linux_backend
