#pragma once
// The questions the program asks AT-SPI, answered on the calling thread with libatspi.
// Only one thread of a process may use these (libatspi is not thread-safe), and only
// after init() succeeded. They run in the AT-SPI helper process, or on the in-process
// worker when there is no helper.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/desktop.h"

namespace orvanta::platform::linux_backend::atspi_client {

// Checks that the accessibility bus can be reached (libatspi aborts the process
// otherwise) and initialises libatspi with one-second call time-outs.
bool init();

// Facts of the deepest focused element of the process `pid` (0: any process but ours).
std::optional<FocusedFacts> focused_facts(std::uint32_t pid);

// The deepest focused element of `pid` has the role "password text" (GTK's entries with
// hidden text, and every toolkit's password fields). Absent when no element is focused.
std::optional<bool> focused_is_password(std::uint32_t pid);

// The focused element's first selected range (a caret is one empty range), with a
// reference to its text that release() gives back.
struct Selection {
    bool password = false;
    int ranges = 0;
    int start = 0, end = 0;
    bool had_selection = false;
    void* text = nullptr;  // AtspiText*
};
std::optional<Selection> focused_selection(std::uint32_t pid);
std::optional<std::string> range_text(void* text, int start, int end);
// Makes [start, end) the selection: replaces the first one, or adds one at a caret.
bool range_select(void* text, int start, int end, bool had_selection);
void release(void* text);

// The caret of the focused element of `pid`, in screen pixels.
std::optional<Rect> focused_caret(std::uint32_t pid);

}  // namespace orvanta::platform::linux_backend::atspi_client
