#pragma once
// The desktop as the capture logic sees it: windows of other applications, the focused
// control, the cursor, monitors, the input clock and synthetic keys.
//
// Every member answers a neutral value when the system cannot tell (a null window, an empty
// text, an absent optional, false) and may be called from any thread. Members marked
// "hook-safe" are called from the mouse and keyboard hook procedures: they neither wait for
// a lock that other code holds for long, nor allocate, nor make more than a couple of
// system calls.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace orvanta::platform {

// A screen rectangle in physical pixels.
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A top-level window of any application, as the system names it (an HWND, an X window id).
// The default value is the null window.
struct WindowId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend auto operator<=>(const WindowId&, const WindowId&) = default;
};

// What the system reports about one top-level window, before any of our rules is applied.
struct WindowFacts {
    bool own_process = false;
    // The window class ("ConsoleWindowClass", "Edit"...; WM_CLASS on X11). Valid UTF-8.
    std::string class_name;
    // The full path of the process image as the application lists know it; empty when the
    // process cannot be queried. Valid UTF-8 (broken sequences already replaced).
    std::string image_path;
    // The backend knows this window as a terminal even though its class is not one of the
    // console classes (X11 terminals have no common class).
    bool terminal = false;
    // The window rectangle; absent when it cannot be read.
    std::optional<Rect> rect;
    // The caret of the window's input thread in screen pixels, as reported (its width or
    // height may be 0); absent when none is shown or it cannot be read.
    std::optional<Rect> caret;
};

// The user's notification state: anything but `normal` means the user should not be
// interrupted (a busy state, a full-screen application, a presentation).
enum class UserState { normal, busy, full_screen, presentation };

// The focused classic control of the foreground window: its class and style bits.
struct FocusedControl {
    std::string class_name;
    std::uint32_t style = 0;
};

// The work area (screen without panels/taskbar) of the monitor nearest a point.
struct MonitorFacts {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Effective horizontal dots per inch; absent when it cannot be read.
    std::optional<double> dpi;
};

// The modifier keys watched before any synthetic chord or by the ";" trigger.
struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool left_super = false;
    bool right_super = false;
    bool any() const { return shift || control || alt || left_super || right_super; }
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// Letters sent with Ctrl held.
enum class ChordKey { a, c, v, z };
// Keys sent alone.
enum class TapKey { backspace };

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual WindowId foreground_window() = 0;
    // The top-level window under a screen point (null over the bare desktop).
    virtual WindowId window_at(std::int32_t x, std::int32_t y) = 0;
    // Facts of a window; a null window gives the default facts without asking the system.
    virtual WindowFacts window_facts(WindowId window) = 0;
    // The same facts without the caret, which may cost a round trip to the accessibility
    // layer; for callers that only need who the window is and where it lies.
    virtual WindowFacts window_facts_without_caret(WindowId window) {
        WindowFacts facts = window_facts(window);
        facts.caret.reset();
        return facts;
    }
    virtual UserState user_state() = 0;
    // The focused classic control of the foreground window; absent when there is none or
    // the backend has no classic controls (X11). A password field without a classic control
    // is known only to the accessibility layer (Accessibility::focused_is_password).
    virtual std::optional<FocusedControl> focused_control() = 0;

    virtual std::optional<Point> cursor_pos() = 0;
    // Hook-safe. The cursor now shown is the system's text I-beam.
    virtual bool cursor_is_ibeam() = 0;
    virtual MonitorFacts monitor_at(std::int32_t x, std::int32_t y) = 0;

    // Milliseconds of the last user input of any kind, on the same clock (and with the same
    // 32-bit wrap) as the time stamps of hook events.
    virtual std::uint32_t last_input_tick() = 0;
    // Hook-safe. The longest gap between the presses of a double click, in ms.
    virtual std::uint32_t double_click_time() = 0;
    // The modifier keys held down now.
    virtual Modifiers modifiers_down() = 0;

    // Ctrl down, key down, key up, Ctrl up, into whatever has the keyboard focus.
    virtual void send_ctrl_chord(ChordKey key) = 0;
    // One key down and up.
    virtual void send_key_tap(TapKey key) = 0;

    virtual bool set_foreground(WindowId window) = 0;
    virtual void hide_window(WindowId window) = 0;
    // Hook-safe. Moves a window's top-left corner without waiting for its owner and without
    // activating it; failures are ignored.
    virtual void move_window_async(WindowId window, std::int32_t x, std::int32_t y) = 0;
};

}  // namespace orvanta::platform
