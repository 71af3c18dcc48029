// Flow::show_toolbar: from a finished selection gesture or the summon hotkey to the
// toolbar:show event, with every refusal on the way.
#include "flow/selection.h"

#include <string>

#include "flow/clipboard_ops.h"
#include "flow/flow.h"
#include "flow/inspection.h"
#include "flow/uia_probe.h"
#include "flow/window_info.h"
#include "util/stage_marks.h"
#include "util/unicode.h"

namespace orvanta::flow {
namespace {

const char* yes_no(bool b) { return b ? "true" : "false"; }

}  // namespace

bool is_chinese_target(std::string_view incoming_target) {
    return incoming_target.size() >= 2 && (incoming_target[0] == 'z' || incoming_target[0] == 'Z') &&
           (incoming_target[1] == 'h' || incoming_target[1] == 'H');
}

std::string_view toolbar_mode(bool input_field, std::optional<std::string_view> text, std::string_view incoming_target) {
    if (!input_field) return READER;
    if (!text) return WRITER;
    return is_chinese_target(incoming_target) && han_ratio(*text) > 0.3 ? WRITER : READER;
}

void Flow::show_toolbar(std::int32_t x, std::int32_t y, bool ibeam, bool forced) {
    auto& desktop = services_.desktop;
    // The caret is asked for below, and only where the input-field guess needs it.
    auto info = window_info_without_caret(desktop, desktop.foreground_window());
    if (info.own || info.busy || info.console) return;
    if (exe_in_list(store_->get_string("blockApps", DEFAULT_BLOCK_APPS), info.exe)) return;

    util::mark_stage(util::Stage::inspected);
    const auto probe = read_focused_uia(desktop, services_.accessibility, services_.debug_log);
    util::mark_stage(util::Stage::captured);
    if (probe.password) return;

    bool input_field = probe.editable;
    if (!input_field) {
        const double scale = monitor_work_area(desktop, x, y).scale;
        if (is_chat_app(info.exe)) info.caret = window_info(desktop, info.window).caret;
        if (const auto guess = chat_input_guess(info.exe, info.rect, y, info.caret, scale)) {
            input_field = guess->input;
            debug("chat app=" + info.exe + " caret=" + yes_no(info.caret.has_value()) + " guess=" +
                  yes_no(guess->input) + " by=" + std::string(guess->by));
        }
    }

    std::optional<std::string> text = probe.text;
    if (!text) {
        if (forced) {
            text = services_.clipboard.copy_selection();
            if (!text) return;
        } else if (!ibeam) {
            // Without a selection the accessibility layer can see and without the I-beam,
            // the gesture moved a window or selected icons, not text.
            return;
        }
    }

    const std::string incoming = store_->get_string("incomingTarget", "ZH-HANS");
    const auto mode =
        toolbar_mode(input_field, text ? std::optional<std::string_view>(*text) : std::nullopt, incoming);

    debug("app=" + info.exe + " editable=" + yes_no(probe.editable) +
          " uia_text_len=" + std::to_string(probe.text ? util::scalar_count(*probe.text) : 0) +
          " final_len=" + std::to_string(text ? util::scalar_count(*text) : 0) + " mode=" + std::string(mode));

    selection.with([&](SelectionSnapshot& s) {
        s = SelectionSnapshot{info.exe, text, info.window, info.rect, Point{x, y}};
    });

    // The hotkey's own modifiers are still down when it fires; their release is input too,
    // and would otherwise hide the toolbar as "typing" the moment it appears.
    if (forced) services_.clipboard.wait_modifiers_released();
    const auto tick = desktop.last_input_tick();
    const auto now = services_.clock.now_ms();
    overlay.with([&](OverlayState& s) {
        s.toolbar_shown_at = now;
        s.toolbar_input_tick = tick;
    });

    const auto target = store_->get_string("outgoingTarget", "EN-US");
    app().emit_to(std::string(TOOLBAR), "toolbar:show",
                  {{"mode", std::string(mode)}, {"app", info.exe}, {"target", target}});
    util::mark_stage(util::Stage::toolbar_show);
}

}  // namespace orvanta::flow
