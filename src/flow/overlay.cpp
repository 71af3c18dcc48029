// The floating windows' state changes: showing, placing, resizing and hiding the toolbar,
// the popup and the phrase picker, and the publication of their rectangles to the mouse
// hook.
#include <string>

#include "flow/flow.h"
#include "flow/placement.h"
#include "flow/window_info.h"
#include "util/stage_marks.h"

namespace orvanta::flow {
namespace {

platform::Bounds bounds_of(const Rect& r) { return platform::Bounds{r.x, r.y, r.w, r.h}; }

const std::string toolbar_label(TOOLBAR);
const std::string popup_label(POPUP);
const std::string phrases_label(PHRASES);

}  // namespace

void Flow::hide_toolbar() {
    // The window is hidden under the same hold that clears its state: the shell's calls
    // never wait, and a layout that follows can then never be overtaken by this hide.
    overlay.with([&](OverlayState& s) {
        if (!s.toolbar_rect && !s.toolbar_shown_at) return;
        s.toolbar_rect.reset();
        s.toolbar_shown_at.reset();
        publish_hit_rects(s);
        app().hide(toolbar_label);
    });
}

void Flow::toolbar_layout(double w, double h) {
    util::mark_stage(util::Stage::toolbar_layout);
    const auto anchor = selection.with([](const SelectionSnapshot& s) { return s.anchor; });
    const auto area = monitor_work_area(services_.desktop, anchor.x, anchor.y);
    const auto rect = place_toolbar(anchor, w, h, area);
    // Checking that the toolbar still counts as shown, showing it and recording where it is
    // happen in one hold, so a hide in between cannot leave a toolbar that never hides.
    overlay.with([&](OverlayState& s) {
        if (!s.toolbar_shown_at) return;
        if (app().has_window(toolbar_label)) app().show_no_activate(toolbar_label, bounds_of(rect));
        s.toolbar_rect = rect;
        publish_hit_rects(s);
    });
}

void Flow::show_popup_at(std::int32_t x, std::int32_t y, bool close_on_outside, WindowId target) {
    const auto area = monitor_work_area(services_.desktop, x, y);
    bool was_interactive = false;
    const auto rect = overlay.with([&](OverlayState& s) {
        const auto r = place_popup(Point{x, y}, s.popup_content.width, s.popup_content.height, area);
        s.popup_rect = r;
        s.popup_target = target;
        s.popup_close_on_outside = close_on_outside;
        // Every job starts non-interactive; the jobs that need the keyboard turn it on again.
        was_interactive = s.popup_interactive;
        s.popup_interactive = false;
        publish_hit_rects(s);
        return r;
    });
    if (!app().has_window(popup_label)) return;
    if (was_interactive) app().set_interactive(popup_label, false);
    app().show_no_activate(popup_label, bounds_of(rect));
}

void Flow::hide_popup() {
    const bool was_interactive = overlay.with([&](OverlayState& s) {
        const bool interactive = s.popup_interactive;
        s.popup_rect.reset();
        s.popup_target.reset();
        s.popup_interactive = false;
        publish_hit_rects(s);
        return interactive;
    });
    if (!app().has_window(popup_label)) return;
    if (was_interactive) app().set_interactive(popup_label, false);
    app().hide(popup_label);
}

void Flow::popup_moved(std::int32_t x, std::int32_t y) {
    overlay.with([&](OverlayState& s) {
        if (!s.popup_rect || (s.popup_rect->x == x && s.popup_rect->y == y)) return;
        s.popup_rect->x = x;
        s.popup_rect->y = y;
        publish_hit_rects(s);
    });
}

void Flow::popup_layout(double w, double h) {
    const auto placed = overlay.with([&](OverlayState& s) -> std::optional<Rect> {
        s.popup_content = ContentSize{w, h};
        if (!s.popup_rect) return std::nullopt;
        const Point origin{s.popup_rect->x, s.popup_rect->y};
        const auto area = monitor_work_area(services_.desktop, origin.x, origin.y);
        s.popup_rect = resize_popup(origin, w, h, area);
        publish_hit_rects(s);
        return s.popup_rect;
    });
    if (placed && app().has_window(popup_label)) app().show_no_activate(popup_label, bounds_of(*placed));
}

void Flow::popup_interactive(bool on) {
    overlay.with([&](OverlayState& s) {
        s.popup_interactive = on;
        s.popup_close_on_outside = false;
        publish_hit_rects(s);
    });
    if (app().has_window(popup_label)) app().set_interactive(popup_label, on);
}

util::Result<WindowId> Flow::check_target() {
    const auto target = overlay.with([](const OverlayState& s) { return s.popup_target; });
    if (target && *target && *target == services_.desktop.foreground_window()) return util::Result<WindowId>::ok(*target);
    return util::Result<WindowId>::fail("window");
}

void Flow::open_phrases(PhraseArmed armed) {
    const auto info = window_info(services_.desktop, services_.desktop.foreground_window());
    if (info.own || info.console) return;
    hide_toolbar();
    phrase_target.with([&](PhraseTarget& t) { t = PhraseTarget{info.window, armed}; });

    auto lang = remembered_lang(info.window);
    if (!lang) lang = store_->get_string("outgoingTarget", "EN-US");

    const Point anchor = info.caret ? Point{info.caret->x, info.caret->y} : cursor_pos(services_.desktop);
    const auto area = monitor_work_area(services_.desktop, anchor.x, anchor.y);
    const auto rect = place_phrase_picker(anchor, area);
    if (!app().has_window(phrases_label)) return;
    app().emit_to(phrases_label, "phrases:open", {{"lang", *lang}, {"app", info.exe}});
    // The picker is the one floating window that takes the keyboard: the user types a search.
    app().show_focused_at(phrases_label, bounds_of(rect));
}

void Flow::window_closed(std::string_view label) {
    if (label == POPUP) hide_popup();
    // As Escape in the picker: the user dismissed it from the keyboard, so the focus goes
    // back to where the phrase would have gone.
    else if (label == PHRASES) phrase_cancel(true);
    else if (label == TOOLBAR) hide_toolbar();
}

void Flow::phrase_cancel(bool refocus) {
    const auto taken = phrase_target.with([](PhraseTarget& t) {
        const auto was = t;
        t.armed = PhraseArmed::none;
        return was;
    });
    if (app().has_window(phrases_label)) app().hide(phrases_label);
    if (taken.armed != PhraseArmed::none && refocus) services_.desktop.set_foreground(taken.window);
}

}  // namespace orvanta::flow
