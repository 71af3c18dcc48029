/*
 * Pastes text into another application's window, first comparing what stands there when the caller
 * passes an expected text. Both replace commands go through replace_text, which checks the popup's
 * target, vets the focused field and checks the target again before a compared paste. Inserting a
 * phrase takes another route: it claims the armed phrase target, brings that window to the front
 * and pastes there. Refusals come back as short error codes.
 */
#include "flow/replace.h"

#include <cstddef>
#include <limits>

#include "flow/clipboard_ops.h"
#include "flow/uia_probe.h"
#include "flow/window_info.h"
#include "util/unicode.h"

namespace orvanta::flow {
namespace {

using Answer = util::Result<nlohmann::json>;

Answer ok() { return Answer::ok(nullptr); }
Answer fail(std::string_view code) { return Answer::fail(std::string(code)); }

Answer paste_answer(PasteResult result) {
    return result == PasteResult::ok ? ok() : fail(error_code(result));
}

// The focused element's selection, widened backwards over the expected text when it is
// only a caret, must read as the expected text; it is then selected again for the paste.
bool selection_holds(platform::Accessibility& accessibility, std::string_view expected) {
    // Every doubt on the way refuses: no client, several ranges, or a caret state that cannot be
    // read.
    if (!accessibility.has_client()) return false;
    auto selection = accessibility.focused_selection();
    if (!selection || selection->password || selection->range_count != 1 || !selection->first) return false;
    auto& range = *selection->first;
    const auto caret = range.is_caret();
    if (!caret) return false;
    if (*caret) {
        // Counted after line ends are normalised, so an expected "a\r\nb" moves the start back by
        // 3, not 4.
        const auto count = util::scalar_count(normalize_newlines(expected));
        if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
        if (!range.move_start_back(count)) return false;
    }
    // Read after the widening, so a start that moved less far than asked yields a shorter text and
    // fails the comparison.
    const auto text = range.text();
    if (!text || !same_text(*text, expected)) return false;
    return range.select();
}

bool input_box_holds(Flow& flow, std::string_view expected) {
    const auto& services = flow.services();
    // This must come before the copy, which would otherwise be tried on a password field.
    if (read_focused_uia(services.desktop, services.accessibility, services.debug_log).password) return false;
    const auto text = services.clipboard.copy_input_box();
    return text && same_text(*text, expected);
}

}  // namespace

std::string normalize_newlines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the LF of a pair, so "\r\r\n" becomes two LFs: one for the lone CR, one for
            // the pair.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool same_text(std::string_view actual, std::string_view expected) {
    // A blank expectation would match an empty field and so prove nothing about the target.
    if (util::trim_white_space(expected).empty()) return false;
    return normalize_newlines(actual) == normalize_newlines(expected);
}

Answer replace_text(Flow& flow, std::string_view text, ReplaceMode mode, const std::optional<std::string>& expected) {
    const auto& services = flow.services();
    const auto first = flow.check_target();
    if (!first) return fail(first.error);

    if (!expected) {
        // Not even the Ctrl+A goes into a password field.
        if (focused_is_password_field(services.desktop, services.accessibility)) return fail("password");
        if (mode == ReplaceMode::input_box) {
            services.clipboard.send_ctrl_key(platform::ChordKey::a);
            services.clock.sleep_ms(SELECT_ALL_WAIT_MS);
        }
        return paste_answer(services.clipboard.paste_text(text));
    }

    // A password field answers "changed" on this path, and "password" only when no expected text
    // was given.
    if (util::trim_white_space(*expected).empty() || focused_is_password_field(services.desktop, services.accessibility))
        return fail("changed");
    const bool holds = mode == ReplaceMode::input_box ? input_box_holds(flow, *expected)
                                                      : selection_holds(services.accessibility, *expected);
    if (!holds) return fail("changed");

    const auto second = flow.check_target();
    if (!second) return fail(second.error);
    // The second check alone would also pass if the popup had meanwhile been given a new target
    // that is now in front; the text was compared in the first window, so the ids must agree.
    if (*second.value != *first.value) return fail("window");
    return paste_answer(services.clipboard.paste_text(text));
}

Answer replace_selection(Flow& flow, const std::string& text, const std::optional<std::string>& expected) {
    return replace_text(flow, text, ReplaceMode::selection, expected);
}

Answer replace_input(Flow& flow, const std::string& text, const std::optional<std::string>& expected) {
    return replace_text(flow, text, ReplaceMode::input_box, expected);
}

// Success means that the target was in front and Ctrl+Z was sent, not that the application undid
// anything.
Answer undo_replace(Flow& flow) {
    const auto target = flow.check_target();
    if (!target) return fail(target.error);
    flow.services().clipboard.send_ctrl_key(platform::ChordKey::z);
    return ok();
}

Answer phrase_insert(Flow& flow, const std::string& text) {
    const auto& services = flow.services();
    const std::string phrases(PHRASES);
    // Reading and disarming share one hold, so a second insertion or a cancel that follows finds
    // nothing armed.
    const auto taken = flow.phrase_target.with([](PhraseTarget& t) {
        const auto was = t;
        t.armed = PhraseArmed::none;
        return was;
    });
    if (flow.app().has_window(phrases)) flow.app().hide(phrases);
    if (taken.armed == PhraseArmed::none) return fail("no_target");

    // A failed insertion brings the picker back for the same target, so the user can try
    // again instead of losing the choice. After the Backspace the ";" is gone, so the
    // target is then armed as if the hotkey had opened the picker.
    auto offer_again = [&](PhraseArmed armed, std::string_view code) {
        flow.phrase_target.with([&](PhraseTarget& t) { t = PhraseTarget{taken.window, armed}; });
        if (flow.app().has_window(phrases)) flow.app().show_focused(phrases);
        return fail(code);
    };

    services.desktop.set_foreground(taken.window);
    services.clock.sleep_ms(PHRASE_FOREGROUND_WAIT_MS);
    // No Backspace has been sent yet, so the original arming is kept and a retry still removes the
    // trigger character.
    if (services.desktop.foreground_window() != taken.window) return offer_again(taken.armed, "window");

    if (taken.armed == PhraseArmed::trigger) {
        services.clipboard.send_key(platform::TapKey::backspace);
        services.clock.sleep_ms(AFTER_BACKSPACE_MS);
    }
    const auto result = services.clipboard.paste_text(text);
    // Armed as trigger again, a retry would send a second Backspace and delete a character of the
    // user's own text.
    if (result != PasteResult::ok) return offer_again(PhraseArmed::hotkey, error_code(result));
    return ok();
}

// Once the popup has a native window, its id becomes the clipboard owner; other labels are
// ignored.
void Flow::window_ready(std::string_view label) {
    if (label != POPUP) return;
    if (const auto id = app().native_id(std::string(POPUP))) services_.clipboard.set_owner(WindowId{*id});
}

}  // namespace orvanta::flow
