/*
 * Turns a hotkey press into calls on the shared Flow: the toolbar at the cursor, the focused box's
 * text in the popup, or the phrase picker. Only the input path works on its own: it inspects the
 * foreground window, probes the focused element, then shows the popup and emits the job to it.
 */
#include "flow/hotkey_actions.h"

#include <string>

#include "flow/clipboard_ops.h"
#include "flow/inspection.h"
#include "flow/uia_probe.h"
#include "flow/window_info.h"

namespace orvanta::flow {
namespace {

const char* yes_no(bool b) { return b ? "true" : "false"; }

}  // namespace

void summon_thread(std::shared_ptr<Flow> flow) {
    const auto p = cursor_pos(flow->services().desktop);
    flow->show_toolbar(p.x, p.y, true, true);
}

void input_thread(std::shared_ptr<Flow> flow) {
    const auto& services = flow->services();
    const auto info = window_info(services.desktop, services.desktop.foreground_window());
    if (info.own || info.console) return;
    flow->hide_toolbar();

    // The popup hangs from the caret's lower edge: a caret at y 300 with height 20 gives y 320.
    // Without a caret the cursor position stands in.
    const Point anchor = info.caret ? Point{info.caret->x, info.caret->y + info.caret->h} : cursor_pos(services.desktop);
    const auto probe = read_focused_uia(services.desktop, services.accessibility, services.debug_log);
    // In a known chat application the hotkey always counts the focus as its input box.
    const bool editable =
        probe.editable || chat_input_guess(info.exe, info.rect, anchor.y, info.caret, 1.0).has_value();
    flow->debug("input app=" + info.exe + " editable=" + yes_no(editable) + " password=" + yes_no(probe.password) +
                " caret=" + yes_no(info.caret.has_value()));
    // Has to stay ahead of copy_input_box, so that a password is not copied into a job.
    if (probe.password) return;

    PopupJob job;
    if (editable) {
        // A failed copy becomes empty text; the popup is still shown and gets the job.
        const auto text = services.clipboard.copy_input_box().value_or(std::string{});
        const auto hint = flow->remembered_lang(info.window);
        job = {{"act", "input"}, {"text", text}, {"hint", hint ? nlohmann::json(*hint) : nlohmann::json(nullptr)}};
    } else {
        job = {{"act", "input_none"}, {"text", ""}};
    }
    flow->show_popup_at(anchor.x, anchor.y, false, info.window);
    flow->app().emit_to(std::string(POPUP), "popup:run", job);
}

void phrase_thread(std::shared_ptr<Flow> flow) { flow->open_phrases(PhraseArmed::hotkey); }

}  // namespace orvanta::flow
