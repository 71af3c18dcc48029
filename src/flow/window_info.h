#pragma once
// Window and focus inspection: the facts the desktop reports, turned into the program's
// description of a window (WindowInfo), of a monitor (WorkArea) and of the focused classic
// control. Nothing here fails: what the system cannot tell gives a neutral value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace orvanta::flow {

using platform::Point;
using platform::Rect;
using platform::WindowId;

struct WindowInfo {
    std::string exe;              // image file name; empty when unknown
    Rect rect;                    // all 0 when unknown
    WindowId window;              // null for the empty description
    std::optional<Rect> caret;    // screen pixels, never narrower or lower than 1
    bool busy = false;            // the user is busy, full screen or presenting
    bool console = false;         // a console or terminal window
    bool own = false;             // one of this process's windows
};

struct WorkArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double scale = 1.0;  // effective dots per inch / 96
};

// Classic control styles that the focus tests read.
inline constexpr std::uint32_t ES_PASSWORD_STYLE = 0x0020;
inline constexpr std::uint32_t ES_READONLY_STYLE = 0x0800;

inline constexpr std::string_view CONSOLE_CLASSES[] = {"ConsoleWindowClass", "CASCADIA_HOSTING_WINDOW_CLASS"};

WindowInfo window_info(platform::Desktop& desktop, WindowId window);
// window_info without the caret (it stays absent): the caret is an accessibility round trip
// that a selection or a press elsewhere rarely needs.
WindowInfo window_info_without_caret(platform::Desktop& desktop, WindowId window);
WorkArea monitor_work_area(platform::Desktop& desktop, std::int32_t x, std::int32_t y);
// The cursor position; (0, 0) when it cannot be read.
Point cursor_pos(platform::Desktop& desktop);

// The focused control of the foreground window is a classic edit or rich-edit control that
// is not read-only.
bool focused_is_editable_class(platform::Desktop& desktop);
// The focused control of the foreground window is a classic "Edit" with the password style.
bool focused_is_password_edit(platform::Desktop& desktop);

// The pieces of window_info, for the rules' own tests.
// The part of an image path after its last "\" or "/", with control characters (which a
// file name may hold on some systems) replaced by U+FFFD so the name stays one clean line.
std::string exe_name_from_path(std::string_view path);
// A caret of width or height below 2 is widened to 1 so it is never empty.
Rect fix_caret(Rect caret);
bool is_console_class(std::string_view class_name);
bool is_editable_class(std::string_view class_name, std::uint32_t style);
bool is_password_edit(std::string_view class_name, std::uint32_t style);

}  // namespace orvanta::flow
