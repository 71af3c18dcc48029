#pragma once
// The desktop on Windows: the foreground window and its GUI thread (focus and caret), the
// process image behind a window, the user's notification state, monitors with their
// effective DPI, the cursor, the input clock and SendInput keys.
#include <cstdint>
#include <string>

#include "platform/desktop.h"

namespace orvanta::platform::windows_backend {

// GetClassNameW into 128 units; empty when the call fails.
std::string window_class_name(void* window);

class Win32Desktop final : public Desktop {
public:
    WindowId foreground_window() override;
    WindowId window_at(std::int32_t x, std::int32_t y) override;
    WindowFacts window_facts(WindowId window) override;
    UserState user_state() override;
    std::optional<FocusedControl> focused_control() override;

    std::optional<Point> cursor_pos() override;
    bool cursor_is_ibeam() override;
    MonitorFacts monitor_at(std::int32_t x, std::int32_t y) override;

    std::uint32_t last_input_tick() override;
    std::uint32_t double_click_time() override;
    Modifiers modifiers_down() override;

    void send_ctrl_chord(ChordKey key) override;
    void send_key_tap(TapKey key) override;

    bool set_foreground(WindowId window) override;
    void hide_window(WindowId window) override;
    void move_window_async(WindowId window, std::int32_t x, std::int32_t y) override;
};

}  // namespace orvanta::platform::windows_backend
