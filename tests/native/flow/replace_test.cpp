/*
 * Tests pasting over a selection or a whole input box in another application, undoing it, and
 * inserting a phrase from the picker. The fixture opens a popup whose target is the editor window.
 * A replacement checks that this target is still in front and, if an expected text is given, that
 * the box still holds it; a refusal comes back as a short error code. The fakes share a clock,
 * desktop and clipboard, so the tests read the outcome from the fake box.
 */
#include "flow/replace.h"

#include <gtest/gtest.h>

#include "flow_fixture.h"

namespace orvanta::flow {
namespace {

using testing_support::chat_window;
using testing_support::editor_window;

// Line breaks are evened out on both sides first, and then the characters must be the same, so
// case and outer blanks count. CR LF followed by a lone CR makes two breaks, which is why that row
// matches a text with two LFs.
TEST(SameText, Table) {
    struct Case {
        std::string actual, expected;
        bool same;
    } cases[] = {
        {"Hello", "Hello", true},
        {"hello", "Hello", false},
        {"line one\nline two", "line one\r\nline two", true},
        {"a\rb", "a\nb", true},
        {"a\r\n\rb", "a\n\nb", true},
        {"Hello ", "Hello", false},     // the actual text is not trimmed
        {"   ", "   ", false},         // a blank expectation never matches
        {"", "", false},
        {"\u00a0x", "\u00a0x", true},
    };
    for (const auto& c : cases) EXPECT_EQ(same_text(c.actual, c.expected), c.same) << c.actual << "|" << c.expected;
    // CR LF is one break, but LF followed by CR is two, so the input's last two characters become
    // two newlines.
    EXPECT_EQ(normalize_newlines("a\r\nb\rc\n\r"), "a\nb\nc\n\n");
}

class ReplaceTest : public testing_support::FlowFixture {
public:
    // The popup has to be open before a replacement because it supplies the target window. The
    // clipboard text plays the user's own content, which must be there again after a paste.
    ReplaceTest() : app(clock, desktop, clipboard) {
        flow->show_popup_at(1300, 300, false, editor_window);
        clipboard.external_write_text("user clipboard");
        // The element the accessibility layer sees is the application's text box.
        accessibility.bind_text_box(&app);
    }
    fakes::FakeTargetApp app;
};

TEST_F(ReplaceTest, PastesWithoutExpectationAndRestoresTheClipboard) {
    app.set_text("hola mundo", 5, 10);
    const auto r = replace_selection(*flow, "world", std::nullopt);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(*r.value, nullptr);
    EXPECT_EQ(app.text(), "hola world");
    EXPECT_EQ(clipboard.text(), "user clipboard");
}

TEST_F(ReplaceTest, InputModeSelectsAllFirst) {
    app.set_text("hola mundo");
    ASSERT_TRUE(replace_input(*flow, "hello world", std::nullopt));
    EXPECT_EQ(app.text(), "hello world");
    ASSERT_GE(desktop.sent_keys().size(), 2u);
    EXPECT_EQ(desktop.sent_keys().front(), fakes::chord(platform::ChordKey::a));
}

TEST_F(ReplaceTest, TargetMustStillBeInFront) {
    desktop.bring_to_front(chat_window);
    EXPECT_EQ(replace_selection(*flow, "x", std::nullopt).error, "window");
    EXPECT_EQ(undo_replace(*flow).error, "window");
    flow->hide_popup();  // no target at all
    // The editor is in front again, but with the popup gone there is no stored target, and the
    // front window is not taken in its place.
    desktop.bring_to_front(editor_window);
    EXPECT_EQ(replace_input(*flow, "x", std::nullopt).error, "window");
    EXPECT_TRUE(desktop.sent_keys().empty());
}

TEST_F(ReplaceTest, SelectionCheckTable) {
    // The box's text and selection in Unicode scalar values, what the page expects there,
    // and what the box holds afterwards: the compared range (widened over the expected text
    // at a caret) is selected again before the paste, so the paste replaces it instead of
    // inserting at the caret.
    struct Case {
        const char* name;
        std::string text;
        std::size_t start, end;
        // Whether the fake control counts offsets in UTF-16 units. The expected "😀!" is two
        // scalars but three units, so a step back of two covers it in a scalar control and falls
        // one short in a UTF-16 control, where the check must refuse.
        bool utf16;
        std::string expected;
        std::string error;  // "" for a paste
        std::string after;
    } cases[] = {
        {"selection_matches", "I said hola there", 7, 11, false, "hola", "", "I said NEW there"},
        {"case_differs", "I said hola there", 7, 11, false, "Hola", "changed", "I said hola there"},
        {"caret_after_text", "I said hola", 11, 11, false, "hola", "", "I said NEW"},
        {"caret_after_emoji_scalar_control", "hi 😀!", 5, 5, false, "😀!", "", "hi NEW"},
        {"caret_after_emoji_utf16_control", "hi 😀!", 5, 5, true, "😀!", "changed", "hi 😀!"},
        {"crlf_expected_lf_held", "a\nb", 0, 3, false, "a\r\nb", "", "NEW"},
        {"blank_expected", "   ", 0, 3, false, "  ", "changed", "   "},
    };
    for (const auto& c : cases) {
        app.set_text(c.text);
        app.select_scalars(c.start, c.end);
        accessibility.bind_text_box(&app, false, c.utf16);
        const auto r = replace_selection(*flow, "NEW", c.expected);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(app.text(), c.after) << c.name;
    }
}

TEST_F(ReplaceTest, SelectionCheckRefusals) {
    // Two selected ranges: the one compared is not all that a paste would replace.
    accessibility.set_text_element(fakes::FakeAccessibility::TextElement{"two ranges", {{0, 3}, {4, 10}}});
    EXPECT_EQ(replace_selection(*flow, "x", "two").error, "changed");

    accessibility.bind_text_box(&app);
    app.set_text("words", 0, 5);
    // The box does hold the expected word, and it is selected, but without an accessibility client
    // this cannot be confirmed. An unconfirmed text is answered like a changed one.
    accessibility.set_client(false);
    EXPECT_EQ(replace_selection(*flow, "x", "words").error, "changed");
    EXPECT_TRUE(app.pasted().empty());
}

TEST_F(ReplaceTest, InputBoxCheckComparesTheWholeBox) {
    app.set_text("hola mundo ");
    // The trailing blank in the box is enough for a mismatch.
    EXPECT_EQ(replace_input(*flow, "hello", std::string("hola mundo")).error, "changed");
    app.set_text("hola\nmundo");
    const auto r = replace_input(*flow, "hello", std::string("hola\r\nmundo"));
    EXPECT_TRUE(r) << r.error;
    EXPECT_EQ(app.text(), "hello");
    EXPECT_EQ(clipboard.text(), "user clipboard");
}

TEST_F(ReplaceTest, TargetLeavingDuringTheCheckGetsWindow) {
    // The box copies "hola" and the user switches windows right after.
    desktop.set_key_sink([&](const fakes::SentKey& k) {
        if (k.kind != fakes::SentKey::Kind::chord || k.chord != platform::ChordKey::c) return;
        clipboard.external_write_text("hola");
        desktop.bring_to_front(chat_window);
    });
    EXPECT_EQ(replace_input(*flow, "hello", std::string("hola")).error, "window");
}

TEST_F(ReplaceTest, UndoSendsCtrlZEvenWhenNothingWasReplaced) {
    ASSERT_TRUE(undo_replace(*flow));
    EXPECT_EQ(desktop.sent_keys(), (std::vector<fakes::SentKey>{fakes::chord(platform::ChordKey::z)}));
}

class PhraseInsertTest : public ReplaceTest {};

TEST_F(PhraseInsertTest, HotkeyArmingPastesWithoutBackspaceAndDisarms) {
    app.set_text("Dear ");
    flow->open_phrases(PhraseArmed::hotkey);
    desktop.bring_to_front(chat_window);  // the picker (or anything) took the focus meanwhile
    // The text goes to the window remembered by open_phrases, which is brought forward first, and
    // not to the one in front now.
    ASSERT_TRUE(phrase_insert(*flow, "Best regards"));
    EXPECT_EQ(desktop.foreground_window(), editor_window);
    EXPECT_EQ(app.text(), "Dear Best regards");
    EXPECT_FALSE(shell.windows["phrases"].visible);
    EXPECT_EQ(phrase_insert(*flow, "again").error, "no_target");
}

TEST_F(PhraseInsertTest, TriggerArmingRemovesTheTypedSemicolonFirst) {
    app.set_text("Dear ;");
    flow->open_phrases(PhraseArmed::trigger);
    ASSERT_TRUE(phrase_insert(*flow, "Sir"));
    EXPECT_EQ(app.text(), "Dear Sir");
    const auto keys = desktop.sent_keys();
    // A second Backspace would also remove the blank and give "DearSir".
    EXPECT_EQ(std::count(keys.begin(), keys.end(), fakes::tap(platform::TapKey::backspace)), 1);
}

// The armed value also records whether the typed semicolon still has to go. A refused activation
// comes before the Backspace and keeps trigger; the password refusal comes after it and leaves
// hotkey. The last try therefore pastes without another Backspace, which would have cost the blank
// after "Dear".
TEST_F(PhraseInsertTest, FailureBringsThePickerBackForTheSameTarget) {
    app.set_text("Dear ;");
    flow->open_phrases(PhraseArmed::trigger);
    desktop.set_foreground_refused(true);
    desktop.bring_to_front(chat_window);
    EXPECT_EQ(phrase_insert(*flow, "Sir").error, "window");
    EXPECT_TRUE(shell.windows["phrases"].visible);
    auto target = flow->phrase_target.copy();
    EXPECT_EQ(target.window, editor_window);
    EXPECT_EQ(target.armed, PhraseArmed::trigger);  // the ";" is still there

    desktop.set_foreground_refused(false);
    accessibility.bind_text_box(&app, true);  // the field is a password field after all
    EXPECT_EQ(phrase_insert(*flow, "Sir").error, "password");
    target = flow->phrase_target.copy();
    EXPECT_EQ(target.armed, PhraseArmed::hotkey);  // the Backspace already removed it

    accessibility.bind_text_box(&app);
    ASSERT_TRUE(phrase_insert(*flow, "Sir"));
    EXPECT_EQ(app.text(), "Dear Sir");
}

TEST_F(PhraseInsertTest, CancelDisarmsAndRefocusesOnlyAnArmedTarget) {
    desktop.bring_to_front(editor_window);
    flow->open_phrases(PhraseArmed::hotkey);
    EXPECT_TRUE(shell.windows["phrases"].focused);
    desktop.bring_to_front(chat_window);
    // Cancelling uses up the target as well as returning the focus to it, so the second call below
    // has no window to go back to.
    flow->phrase_cancel(true);
    EXPECT_EQ(desktop.foreground_window(), editor_window);
    EXPECT_FALSE(shell.windows["phrases"].visible);
    desktop.bring_to_front(chat_window);
    flow->phrase_cancel(true);  // nothing armed: no window is activated
    EXPECT_EQ(desktop.foreground_window(), chat_window);
}

}  // namespace
}  // namespace orvanta::flow
