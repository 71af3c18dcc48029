#pragma once
// The mouse hook's decisions. For every mouse event of the desktop it recognises the end
// of a text selection elsewhere (a drag, or a double or triple click), reports presses and
// wheel turns to the watcher, and keeps the floating toolbar and popup from ever taking
// the focus: presses on them are swallowed and reported as clicks, and a left drag on the
// popup moves it from here. Everything that needs more than a few comparisons goes to the
// watcher as a HookMessage.
//
// The procedure only ever tries the state's lock: when it is busy the event passes
// unchanged. It allocates nothing but the message it queues.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <optional>

#include "flow/hook_channel.h"
#include "platform/desktop.h"
#include "platform/hooks.h"

namespace orvanta::flow {

using platform::Rect;
using platform::WindowId;

enum class OwnPress : std::uint8_t { none = 0, toolbar = 1, popup = 2 };

struct LastClick {
    std::int32_t x = 0, y = 0;
    std::uint32_t time = 0;
};

struct PopupDrag {
    std::int32_t start_x = 0, start_y = 0;
    Rect start_rect;
};

// The gesture in progress and the rectangles of our floating windows.
struct HookState {
    HookSender tx;
    std::optional<LastClick> last_click;
    std::optional<platform::Point> press;
    WindowId popup_window;
    std::optional<Rect> toolbar_rect;
    std::optional<Rect> popup_rect;
    std::optional<PopupDrag> drag;
    std::uint32_t clicks = 0;
    bool drag_moved = false;
    OwnPress own_press = OwnPress::none;
};

// A press needs both distances within this to continue a click series.
inline constexpr std::int32_t CLICK_SLOP = 4;
// A selection needs a travel of more than this (or two clicks).
inline constexpr std::int64_t SELECTION_TRAVEL = 5;
// A popup drag starts moving the window at this distance.
inline constexpr std::int64_t DRAG_START = 5;

bool contains(const Rect& r, std::int32_t x, std::int32_t y);

class MouseHook {
public:
    // `hooks` (may be null) learns where presses are swallowed, so a backend that must
    // catch them beforehand can.
    MouseHook(platform::Desktop& desktop, platform::Hooks* hooks);

    // Gives the state its channel sender. Until then every event passes unchanged. Only the
    // first call counts.
    void set_up(HookSender tx);
    bool is_set_up() const { return set_up_.load(std::memory_order_acquire); }

    // The hook procedure.
    platform::Verdict on_event(const platform::MouseEvent& event);

    // Copies the floating windows' rectangles into the state (waiting for its lock). While a
    // moved popup drag is under way the popup rectangle is the hook's own and stays.
    void publish_hit_rects(std::optional<Rect> toolbar, std::optional<Rect> popup);
    void set_popup_window(WindowId window);

    // The time stamp of the last mouse event seen (any kind), for the watcher's idle rule.
    std::uint32_t last_mouse_time() const { return last_mouse_time_.load(std::memory_order_relaxed); }

    // A copy of the state, taken with waiting (for tests and diagnostics).
    HookState snapshot() const;
    // Holds the state's lock, as another thread would (tests use it to make it busy).
    std::unique_lock<std::mutex> hold_lock() const { return std::unique_lock(mutex_); }
    bool popup_dragging() const { return popup_dragging_.load(std::memory_order_relaxed); }

private:
    void on_move(const platform::MouseEvent& e);
    platform::Verdict on_left_down(HookState& s, const platform::MouseEvent& e);
    platform::Verdict on_left_up(HookState& s, const platform::MouseEvent& e);
    bool on_own_window(const HookState& s, const platform::MouseEvent& e) const;
    void tell_swallow_areas(const std::optional<Rect>& toolbar, const std::optional<Rect>& popup);

    platform::Desktop& desktop_;
    platform::Hooks* hooks_;
    mutable std::mutex mutex_;
    HookState state_;
    std::atomic<bool> set_up_{false};
    std::atomic<std::uint32_t> last_mouse_time_{0};
    std::atomic<bool> left_held_{false};
    std::atomic<bool> ibeam_seen_{false};
    std::atomic<bool> popup_dragging_{false};
};

// The body of ov-mouse-hook: runs the hook on the calling thread. When it cannot be
// installed, writes one line to `err` and returns.
void mouse_hook_thread(platform::Hooks& hooks, MouseHook& hook, std::ostream& err);

}  // namespace orvanta::flow
