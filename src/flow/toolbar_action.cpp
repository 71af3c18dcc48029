#include "flow/toolbar_action.h"

#include <algorithm>
#include <optional>

#include "flow/clipboard_ops.h"
#include "flow/inspection.h"
#include "flow/selection.h"
#include "flow/watcher.h"
#include "flow/window_info.h"
#include "util/unicode.h"

namespace orvanta::flow {
namespace {

bool is_writing_act(std::string_view act) {
    return act == "replace" || act == "check" || act == "tone_formal" || act == "tone_friendly";
}

bool is_recorded_act(std::string_view act) {
    return act == "term" || act == "reply" || act == "explain" || act == "translate";
}

std::int32_t narrow(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The snapshot's text, or the selection copied now. The copy goes to whatever has the
// focus, so it is made only while the snapshot's window is still in front.
std::optional<std::string> text_for(Flow& flow, const SelectionSnapshot& snapshot) {
    if (snapshot.text) return snapshot.text;
    auto& desktop = flow.services().desktop;
    if (!snapshot.window || desktop.foreground_window() != snapshot.window) return std::nullopt;
    return flow.services().clipboard.copy_selection();
}

std::size_t record(Flow& flow, const SelectionSnapshot& snapshot, const std::string& text, memory::Side side) {
    const auto now = flow.seconds_since_start();
    return flow.memory.with(
        [&](memory::ConversationMemory& m) { return m.record(snapshot.window, text, side, now); });
}

void flash_and_hide(Flow& flow, const nlohmann::json& flash, std::uint64_t wait_ms) {
    flow.app().emit_to(std::string(TOOLBAR), "toolbar:flash", flash);
    flow.services().clock.sleep_ms(wait_ms);
    flow.hide_toolbar();
}

}  // namespace

memory::Side side_of(std::string_view app, std::int32_t window_x, std::int32_t window_w, std::int32_t anchor_x,
                     double scale) {
    if (!is_chat_app(app) || window_w <= 0) return memory::Side::unknown;
    const std::int32_t band = chat_list_band(scale, window_w);
    const std::int32_t boundary = narrow(std::int64_t{window_x} + band + (std::int64_t{window_w} - band) / 2);
    return anchor_x > boundary ? memory::Side::us : memory::Side::customer;
}

std::string downgraded_act(std::string_view act, std::string_view text, std::string_view incoming_target) {
    if (is_writing_act(act) && is_chinese_target(incoming_target) && han_ratio(text) <= 0.3) return "translate";
    return std::string(act);
}

std::optional<std::string> block_list_with(std::string_view stored, std::string_view app) {
    if (app.empty() || exe_in_list(stored, app)) return std::nullopt;
    return std::string(util::trim_end_white_space(stored)) + "\n" + std::string(app);
}

util::Result<nlohmann::json> toolbar_action(Flow& flow, const std::string& act) {
    const auto done = util::Result<nlohmann::json>::ok(nullptr);
    const auto snapshot = flow.selection.copy();
    const double scale = monitor_work_area(flow.services().desktop, snapshot.anchor.x, snapshot.anchor.y).scale;
    const auto side = side_of(snapshot.app, snapshot.rect.x, snapshot.rect.w, snapshot.anchor.x, scale);

    if (act == "copy" || act == "add") {
        const auto text = text_for(flow, snapshot);
        if (!text) {
            flow.hide_toolbar();
            return done;
        }
        const auto count = record(flow, snapshot, *text, side);
        if (act == "add") {
            flash_and_hide(flow, {{"count", count}}, ADD_FLASH_MS);
        } else if (flow.services().clipboard.copy_text(*text)) {
            flash_and_hide(flow, {{"kind", "copied"}}, COPY_FLASH_MS);
        } else {
            // Nothing reached the clipboard: no "copied" flash that would say otherwise.
            flow.hide_toolbar();
        }
        return done;
    }

    flow.hide_toolbar();
    if (act == "settings") {
        if (flow.services().show_settings_window) flow.services().show_settings_window();
        return done;
    }
    if (act == "never") {
        const auto stored = flow.store()->get_string("blockApps", DEFAULT_BLOCK_APPS);
        if (auto list = block_list_with(stored, snapshot.app)) flow.apply_patch({{"blockApps", *list}});
        return done;
    }
    if (act == "pause") {
        flow.apply_patch({{"toolbarEnabled", false}});
        return done;
    }

    const auto text = text_for(flow, snapshot);
    std::string job_act = act;
    if (text && is_writing_act(act)) {
        const auto incoming = flow.store()->get_string("incomingTarget", "ZH-HANS");
        job_act = downgraded_act(act, *text, incoming);
        if (job_act != act) flow.debug("act=" + act + " changed to translate: not my Chinese");
    }

    nlohmann::json context = nullptr;
    if (text && is_recorded_act(job_act)) {
        const auto now = flow.seconds_since_start();
        flow.memory.with([&](memory::ConversationMemory& m) {
            m.record(snapshot.window, *text, side, now);
            if (job_act != "reply") return;
            // The reply takes the conversation with it; the next exchange starts afresh.
            context = memory::memory_to_json(m.context(snapshot.window, now));
            m.clear_entries();
        });
    }

    const bool close_on_outside = job_act == "translate" || job_act == "explain";
    flow.show_popup_at(snapshot.anchor.x, snapshot.anchor.y, close_on_outside, snapshot.window);
    flow.app().emit_to(std::string(POPUP), "popup:run",
                       {{"act", job_act}, {"text", text.value_or("")}, {"context", context}, {"app", snapshot.app}});
    return done;
}

}  // namespace orvanta::flow
