#pragma once
// The global input hooks: every mouse event of the desktop, and key-downs while the ";"
// trigger is on. The handlers decide; the backend carries out their verdict.
//
// "Swallow" means that no application sees the event. On Windows the hook procedure
// simply does not pass it on. On X11 an event cannot be withheld after the fact, so the
// backend realises it beforehand or afterwards: presses on our floating windows (while
// set_swallow_areas gives them an area) are caught by a grab on those windows and held
// until the handler has judged them, and a swallowed key is taken back with one BackSpace.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"

namespace orvanta::platform {

enum class MouseEventKind : std::uint8_t {
    move,
    left_down,
    left_up,
    right_down,
    right_up,
    middle_down,
    middle_up,
    wheel,        // vertical wheel turn
    wheel_horizontal,
    other,        // extra buttons and anything else
};

struct MouseEvent {
    MouseEventKind kind = MouseEventKind::other;
    std::int32_t x = 0;  // screen point, physical pixels
    std::int32_t y = 0;
    std::uint32_t time = 0;  // ms, the clock of Desktop::last_input_tick
    // Set by a backend that knows a press is not on our toolbar or popup window although it
    // lies in their rectangles: a window cut to its card (a screen without compositing)
    // lets the margin's presses through to the application below. Such a press counts as
    // one elsewhere.
    bool off_own_windows = false;
};

enum class Verdict : std::uint8_t { pass, swallow };

// Called for every event on the hook's thread; must answer at once.
using MouseHandler = std::function<Verdict(const MouseEvent&)>;

// The virtual-key code of the key that types ";" on the US layout. A backend reports that
// physical key with this code whatever the layout makes it type.
inline constexpr std::uint32_t key_semicolon = 186;

// A key-down (auto-repeats included) seen by the keyboard hook.
struct KeyEvent {
    std::uint32_t key = 0;  // virtual-key code
    std::uint32_t time = 0;  // ms, the clock of Desktop::last_input_tick
    // The modifier keys held when the key went down, as the backend tracked them.
    Modifiers modifiers;
};

using KeyHandler = std::function<Verdict(const KeyEvent&)>;

enum class KeyHookStatus : std::uint8_t {
    starting,   // the thread runs but the hook is not installed yet
    installed,  // keys are seen
    failed,     // the hook could not be installed; the thread has ended
    stopped,    // stop() finished: the hook is removed and its thread has ended
};

// One run of the keyboard hook on a thread of its own. Destroying the session stops it.
class KeyHookSession {
public:
    virtual ~KeyHookSession() = default;
    virtual KeyHookStatus status() const = 0;
    // Waits until the session is no longer `starting` and answers its status.
    virtual KeyHookStatus wait_started() = 0;
    // Removes the hook and waits for its thread to end. After it returns the handler is
    // never called again. Calling it twice is harmless.
    virtual void stop() = 0;
};

class Hooks {
public:
    virtual ~Hooks() = default;
    // Runs the mouse hook on the calling thread, calling the handler for every event, until
    // stop_mouse_hook. Answers the reason when the hook cannot be installed (at once), or
    // an empty text after a stop.
    virtual std::string run_mouse_hook(MouseHandler handler) = 0;
    virtual void stop_mouse_hook() = 0;
    // The screen areas of our own floating windows whose presses will be swallowed (absent:
    // none). Hook-safe: it may be called from inside the mouse handler.
    virtual void set_swallow_areas(std::optional<Rect> toolbar, std::optional<Rect> popup) = 0;
    // The native windows of the toolbar and the popup (null: none). A backend that catches
    // presses on the windows themselves needs them; one that withholds events in its hook
    // procedure ignores them. Hook-safe, like set_swallow_areas.
    virtual void set_floating_windows(WindowId /*toolbar*/, WindowId /*popup*/) {}
    // Starts the keyboard hook on a new thread. Never null; a session that could not
    // install its hook reports `failed`.
    virtual std::unique_ptr<KeyHookSession> start_key_hook(KeyHandler handler) = 0;
};

}  // namespace orvanta::platform
