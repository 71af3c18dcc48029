/*
 * Sorts mouse events into presses on the toolbar or popup, which are swallowed, and events
 * elsewhere, which pass through and are reported to the watcher. The published rectangles decide
 * which is which, and a left press sets the state that its release later reads to tell a click, a
 * popup drag or a text selection apart. Button and wheel events try the state lock once and pass
 * if it is taken; moves consult atomic flags first and need the lock only during a popup drag.
 */
#include "flow/mouse_hook.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <ostream>

namespace orvanta::flow {

using platform::MouseEvent;
using platform::MouseEventKind;
using platform::Verdict;

namespace {

std::int64_t distance(std::int32_t a, std::int32_t b) {
    return std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

}  // namespace

// The right and bottom edges are outside: a rectangle at x 10 of width 5 holds x 10 to 14. The
// sums use 64 bits so that they cannot overflow near the i32 limits.
bool contains(const Rect& r, std::int32_t x, std::int32_t y) {
    const std::int64_t px = x, py = y;
    return px >= r.x && py >= r.y && px < static_cast<std::int64_t>(r.x) + r.w &&
           py < static_cast<std::int64_t>(r.y) + r.h;
}

MouseHook::MouseHook(platform::Desktop& desktop, platform::Hooks* hooks) : desktop_(desktop), hooks_(hooks) {}

void MouseHook::set_up(HookSender tx) {
    std::lock_guard lock(mutex_);
    // The first sender stays; later calls change nothing. The flag is set after tx is stored,
    // because the event handlers use tx without a null test once they see it.
    if (set_up_.load(std::memory_order_relaxed)) return;
    state_.tx = std::move(tx);
    set_up_.store(true, std::memory_order_release);
}

void MouseHook::publish_hit_rects(std::optional<Rect> toolbar, std::optional<Rect> popup) {
    if (!is_set_up()) return;
    std::optional<Rect> popup_now;
    {
        std::lock_guard lock(mutex_);
        state_.toolbar_rect = toolbar;
        // During a drag that has moved, the hook's own rectangle is newer than the published one,
        // so it is kept and also passed on as the swallow area.
        if (!(state_.drag && state_.drag_moved)) state_.popup_rect = popup;
        popup_now = state_.popup_rect;
    }
    tell_swallow_areas(toolbar, popup_now);
}

void MouseHook::set_popup_window(WindowId window) {
    if (!is_set_up()) return;
    std::lock_guard lock(mutex_);
    state_.popup_window = window;
}

HookState MouseHook::snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void MouseHook::tell_swallow_areas(const std::optional<Rect>& toolbar, const std::optional<Rect>& popup) {
    if (hooks_) hooks_->set_swallow_areas(toolbar, popup);
}

bool MouseHook::on_own_window(const HookState& s, const MouseEvent& e) const {
    // An event marked as off our windows does not count as a hit, even when its point lies inside
    // a published rectangle.
    if (e.off_own_windows) return false;
    return (s.toolbar_rect && contains(*s.toolbar_rect, e.x, e.y)) || (s.popup_rect && contains(*s.popup_rect, e.x, e.y));
}

Verdict MouseHook::on_event(const MouseEvent& e) {
    // Recorded for every event, before the set-up test and whether or not the lock can be taken.
    last_mouse_time_.store(e.time, std::memory_order_relaxed);
    if (e.kind == MouseEventKind::move) {
        on_move(e);
        return Verdict::pass;
    }
    if (!is_set_up()) return Verdict::pass;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        // The release of a popup press must not leave the drag flag set, or every later move
        // would try to move the popup.
        if (e.kind == MouseEventKind::left_up) popup_dragging_.store(false, std::memory_order_relaxed);
        return Verdict::pass;
    }
    HookState& s = state_;
    switch (e.kind) {
        case MouseEventKind::left_down:
            return on_left_down(s, e);
        case MouseEventKind::left_up:
            return on_left_up(s, e);
        case MouseEventKind::right_down:
        case MouseEventKind::middle_down:
            // Swallowed without a message: right and middle buttons do nothing on the floating
            // windows. Their releases are judged by their own position, not by where the press
            // was.
            if (on_own_window(s, e)) return Verdict::swallow;
            s.tx->send({HookKind::Press, 0, e.x, e.y});
            return Verdict::pass;
        case MouseEventKind::right_up:
        case MouseEventKind::middle_up:
            return on_own_window(s, e) ? Verdict::swallow : Verdict::pass;
        case MouseEventKind::wheel:
        case MouseEventKind::wheel_horizontal:
            s.tx->send({HookKind::Wheel, 0, e.x, e.y});
            return Verdict::pass;
        case MouseEventKind::move:
        case MouseEventKind::other:
            break;
    }
    return Verdict::pass;
}

void MouseHook::on_move(const MouseEvent& e) {
    // One I-beam sighting at any point of the drag is enough, as the cursor may have changed shape
    // again by the release. Once it is seen, the cursor is not queried on further moves.
    if (left_held_.load(std::memory_order_relaxed) && !ibeam_seen_.load(std::memory_order_relaxed) &&
        desktop_.cursor_is_ibeam())
        ibeam_seen_.store(true, std::memory_order_relaxed);

    if (!popup_dragging_.load(std::memory_order_relaxed) || !is_set_up()) return;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    HookState& s = state_;
    if (!s.drag) return;
    const std::int64_t dx = static_cast<std::int64_t>(e.x) - s.drag->start_x;
    const std::int64_t dy = static_cast<std::int64_t>(e.y) - s.drag->start_y;
    // The threshold applies only until the drag begins; after that the popup follows even when the
    // cursor returns close to the start.
    if (!s.drag_moved && std::max(std::llabs(dx), std::llabs(dy)) < DRAG_START) return;
    s.drag_moved = true;
    const Rect& start = s.drag->start_rect;
    // Measured from the press rather than from the last move, so a move skipped on a busy lock
    // causes no drift. A popup at (80, 90) pressed at (100, 100) and dragged to (130, 95) goes to
    // (110, 85).
    const Rect moved{static_cast<std::int32_t>(start.x + dx), static_cast<std::int32_t>(start.y + dy), start.w,
                     start.h};
    s.popup_rect = moved;
    const WindowId window = s.popup_window;
    const std::optional<Rect> toolbar = s.toolbar_rect;
    // The window and toolbar rectangle were copied above so that the platform calls run without
    // the state lock.
    lock.unlock();
    if (window) desktop_.move_window_async(window, moved.x, moved.y);
    tell_swallow_areas(toolbar, moved);
}

Verdict MouseHook::on_left_down(HookState& s, const MouseEvent& e) {
    // The toolbar is tested first and wins where the two rectangles overlap. Presses on either
    // window leave the click count and last click untouched.
    if (!e.off_own_windows && s.toolbar_rect && contains(*s.toolbar_rect, e.x, e.y)) {
        s.own_press = OwnPress::toolbar;
        return Verdict::swallow;
    }
    if (!e.off_own_windows && s.popup_rect && contains(*s.popup_rect, e.x, e.y)) {
        // Keeps the popup's rectangle at the press as the base for on_move. The release is a plain
        // click unless drag_moved gets set.
        s.drag = PopupDrag{e.x, e.y, *s.popup_rect};
        s.drag_moved = false;
        s.own_press = OwnPress::popup;
        popup_dragging_.store(true, std::memory_order_relaxed);
        return Verdict::swallow;
    }
    // A press elsewhere ends whatever own press a missed release left behind, so the next
    // release is not taken for the end of it and swallowed.
    s.own_press = OwnPress::none;
    s.drag.reset();
    s.drag_moved = false;
    popup_dragging_.store(false, std::memory_order_relaxed);

    s.tx->send({HookKind::Press, 0, e.x, e.y});
    const std::uint32_t d = desktop_.double_click_time();
    // Each press is compared with the one before it, not with the first of the series. With a
    // double-click time of 500 ms, presses in one spot at 1000, 1300 and 1600 count 1, 2, 3, and
    // one at 2200 starts again at 1. The unsigned difference also holds across a wrap of the event
    // time.
    const bool continues = s.last_click && static_cast<std::uint32_t>(e.time - s.last_click->time) <= d &&
                           distance(e.x, s.last_click->x) <= CLICK_SLOP &&
                           distance(e.y, s.last_click->y) <= CLICK_SLOP;
    s.clicks = continues ? s.clicks + 1 : 1;
    s.last_click = LastClick{e.x, e.y, e.time};
    const bool ibeam = desktop_.cursor_is_ibeam();
    s.press = platform::Point{e.x, e.y};
    ibeam_seen_.store(ibeam, std::memory_order_relaxed);
    left_held_.store(true, std::memory_order_relaxed);
    return Verdict::pass;
}

Verdict MouseHook::on_left_up(HookState& s, const MouseEvent& e) {
    const OwnPress p = s.own_press;
    s.own_press = OwnPress::none;
    // The release belongs to the swallowed press, so it is swallowed wherever the cursor is now.
    if (p != OwnPress::none) {
        popup_dragging_.store(false, std::memory_order_relaxed);
        const bool moved = s.drag_moved;
        s.drag_moved = false;
        s.drag.reset();
        const std::uint8_t flag = p == OwnPress::popup ? 1 : 0;
        // PopupMoved carries the popup's new top-left corner, while OwnClick carries the release
        // point.
        if (moved && s.popup_rect)
            s.tx->send({HookKind::PopupMoved, flag, s.popup_rect->x, s.popup_rect->y});
        else
            s.tx->send({HookKind::OwnClick, flag, e.x, e.y});
        return Verdict::swallow;
    }
    left_held_.store(false, std::memory_order_relaxed);
    // Without a recorded press there is no start point to measure from, so the release passes
    // unreported.
    if (!s.press) return Verdict::pass;
    const platform::Point press = *s.press;
    s.press.reset();
    const bool seen = ibeam_seen_.exchange(false, std::memory_order_relaxed);
    const bool flag = seen || desktop_.cursor_is_ibeam();
    // The longer axis counts: from (100, 100) to (103, 140) the travel is 40. A second or later
    // click in a series is reported without any travel, since a double click selects text in
    // place.
    const std::int64_t travel = std::max(distance(press.x, e.x), distance(press.y, e.y));
    if (travel > SELECTION_TRAVEL || s.clicks >= 2)
        s.tx->send({HookKind::Selection, static_cast<std::uint8_t>(flag ? 1 : 0), e.x, e.y});
    return Verdict::pass;
}

void mouse_hook_thread(platform::Hooks& hooks, MouseHook& hook, std::ostream& err) {
    // The callback refers to hook, which must outlive the run. An empty string means no error.
    const std::string error = hooks.run_mouse_hook([&hook](const MouseEvent& e) { return hook.on_event(e); });
    if (!error.empty()) err << "[Orvanta] 无法安装鼠标监听：" << error << "\n" << std::flush;
}

}  // namespace orvanta::flow
