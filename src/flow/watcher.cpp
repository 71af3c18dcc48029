#include "flow/watcher.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "flow/inspection.h"
#include "flow/mouse_hook.h"
#include "flow/window_info.h"
#include "util/stage_marks.h"

namespace orvanta::flow {
namespace {

nlohmann::json finite_or_null(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

}  // namespace

std::int32_t chat_list_band(double scale, std::int32_t window_width) {
    return to_i32(std::min(scale * 400.0, window_width * 0.38));
}

void Watcher::handle(const HookMessage& m) {
    switch (m.kind) {
        case HookKind::Selection:
            util::mark_stage(util::Stage::selection_taken);
            if (!flow_->store()->get_bool("toolbarEnabled", true)) return;
            flow_->services().clock.sleep_ms(SELECTION_PAUSE_MS);
            util::mark_stage(util::Stage::settled);
            flow_->show_toolbar(m.x, m.y, m.flag == 1, false);
            return;
        case HookKind::Press: on_press(m.x, m.y); return;
        case HookKind::Wheel: on_wheel(m.x, m.y); return;
        case HookKind::PhraseTrigger: flow_->open_phrases(PhraseArmed::trigger); return;
        case HookKind::OwnClick: on_own_click(m.flag, m.x, m.y); return;
        case HookKind::PopupMoved:
            if (m.flag == 1) flow_->popup_moved(m.x, m.y);
            return;
    }
}

void Watcher::on_press(std::int32_t x, std::int32_t y) {
    flow_->hide_toolbar();
    const bool remembers = flow_->memory.with([](const memory::ConversationMemory& mem) { return !mem.entries().empty(); });
    if (remembers) {
        auto& desktop = flow_->services().desktop;
        const auto window = desktop.window_at(x, y);
        const auto info = window_info_without_caret(desktop, window);
        const auto band = chat_list_band(monitor_work_area(desktop, x, y).scale, info.rect.w);
        // A press in a chat's list of conversations switches chats: what comes next belongs
        // to another exchange.
        if (is_chat_app(info.exe) && info.rect.w > 0 && info.rect.x <= x &&
            std::int64_t{x} < std::int64_t{info.rect.x} + band) {
            flow_->memory.with([&](memory::ConversationMemory& mem) { mem.advance_group(window); });
        }
    }
    const bool close = flow_->overlay.with([](const OverlayState& s) { return s.popup_close_on_outside; });
    if (close) flow_->hide_popup();
}

void Watcher::on_wheel(std::int32_t x, std::int32_t y) {
    const bool over_popup =
        flow_->overlay.with([&](const OverlayState& s) { return s.popup_rect && contains(*s.popup_rect, x, y); });
    if (!over_popup) flow_->hide_toolbar();
}

void Watcher::on_own_click(std::uint8_t flag, std::int32_t x, std::int32_t y) {
    const std::string label(flag == 1 ? POPUP : TOOLBAR);
    const auto rect = flow_->overlay.with([&](const OverlayState& s) { return flag == 1 ? s.popup_rect : s.toolbar_rect; });
    if (!rect) return;
    const double scale = monitor_work_area(flow_->services().desktop, rect->x, rect->y).scale;
    flow_->app().emit_to(label, label + ":click",
                         {{"x", finite_or_null((double(x) - rect->x) / scale)}, {"y", finite_or_null((double(y) - rect->y) / scale)}});
}

void Watcher::idle() {
    struct Shown {
        std::optional<Rect> rect;
        std::optional<std::uint64_t> at;
        std::uint32_t tick = 0;
    };
    const auto shown = flow_->overlay.with([](const OverlayState& s) {
        return Shown{s.toolbar_rect, s.toolbar_shown_at, s.toolbar_input_tick};
    });
    if (!shown.rect) return;

    auto& desktop = flow_->services().desktop;
    const auto tick = desktop.last_input_tick();
    const auto* hook = flow_->services().mouse_hook;
    const std::uint32_t last_mouse = hook ? hook->last_mouse_time() : 0;
    if (tick != shown.tick && static_cast<std::int32_t>(tick - last_mouse) > KEYBOARD_INPUT_MS) {
        flow_->hide_toolbar();
        return;
    }
    const auto cursor = cursor_pos(desktop);
    const auto now = flow_->services().clock.now_ms();
    if (contains(*shown.rect, cursor.x, cursor.y)) {
        flow_->overlay.with([&](OverlayState& s) {
            if (s.toolbar_shown_at) s.toolbar_shown_at = now;
        });
        return;
    }
    if (shown.at && now - *shown.at > TOOLBAR_IDLE_MS) flow_->hide_toolbar();
}

void watch_hook_events(HookSender channel, std::shared_ptr<Flow> flow) {
    Watcher watcher(std::move(flow));
    for (;;) {
        if (auto message = channel->receive_for(std::chrono::milliseconds(RECEIVE_TIMEOUT_MS))) {
            watcher.handle(*message);
        } else {
            watcher.idle();
        }
    }
}

}  // namespace orvanta::flow
