#include "flow/flow.h"

#include "flow/mouse_hook.h"

namespace orvanta::flow {

Flow::Flow(FlowServices services, HookSender hook_tx, std::shared_ptr<settings::Store> store)
    : services_(std::move(services)),
      hook_tx_(std::move(hook_tx)),
      started_at_ms_(services_.clock.now_ms()),
      store_(std::move(store)) {}

void Flow::set_store_observer(settings::StoreObserver observer) {
    std::lock_guard lock(observer_mutex_);
    observer_ = std::move(observer);
}

settings::StoreObserver Flow::store_observer() const {
    std::lock_guard lock(observer_mutex_);
    return observer_;
}

void Flow::apply_patch(const nlohmann::json& patch) { settings::apply_patch(*store_, store_observer(), patch); }

settings::StoreObserver Flow::store_observer() {
    std::lock_guard lock(observer_mutex_);
    return observer_;
}

std::uint64_t Flow::seconds_since_start() const {
    const auto now = services_.clock.now_ms();
    return now > started_at_ms_ ? (now - started_at_ms_) / 1000 : 0;
}

std::optional<std::string> Flow::remembered_lang(WindowId window) {
    const auto group = memory.with([&](const memory::ConversationMemory& m) -> std::optional<std::uint32_t> {
        if (m.window() != window) return std::nullopt;
        return m.group();
    });
    if (!group) return std::nullopt;
    return remembered.with([&](const std::optional<RememberedLang>& r) -> std::optional<std::string> {
        if (!r || r->window != window || r->group != *group) return std::nullopt;
        return r->lang;
    });
}

void Flow::remember_lang(std::string_view lang) {
    const auto window = selection.with([](const SelectionSnapshot& s) { return s.window; });
    const auto group = memory.with([&](const memory::ConversationMemory& m) {
        return m.window() == window ? m.group() : std::uint32_t{0};
    });
    if (lang.empty()) return;
    remembered.with([&](std::optional<RememberedLang>& r) { r = RememberedLang{window, group, std::string(lang)}; });
}

void Flow::publish_hit_rects(const OverlayState& state) {
    if (!services_.mouse_hook || !services_.mouse_hook->is_set_up()) return;
    services_.mouse_hook->publish_hit_rects(state.toolbar_rect,
                                            state.popup_interactive ? std::nullopt : state.popup_rect);
}

}  // namespace orvanta::flow
