/*
 * Tests how a text selection in another application leads to the toolbar. show_toolbar looks at
 * the front window and the focused element and either refuses or stores a snapshot, notes the time
 * and sends a toolbar:show event with a reader or writer mode. Its last two arguments say whether
 * the pointer was an I-beam and whether the call was forced by the hotkey. A forced call may copy
 * through the clipboard; a gesture does not.
 */
#include "flow/selection.h"

#include <gtest/gtest.h>

#include "flow/flow.h"
#include "flow_fixture.h"

namespace orvanta::flow {
namespace {

using testing_support::chat_window;
using testing_support::editor_window;
using testing_support::own_window;
using testing_support::terminal_window;

class ShowToolbar : public testing_support::FlowFixture {};

TEST_F(ShowToolbar, RefusedWindowsShowNothing) {
    // Each row spoils one condition of a setup that otherwise shows the toolbar. In the blocked
    // row the entry has blanks, capitals and a CR LF around it and must still match "mousepad".
    struct Case {
        const char* name;
        std::function<void(ShowToolbar&)> arrange;
    } cases[] = {
        {"own", [](ShowToolbar& t) { t.desktop.bring_to_front(own_window); }},
        {"console", [](ShowToolbar& t) { t.desktop.bring_to_front(terminal_window); }},
        {"busy", [](ShowToolbar& t) { t.desktop.set_user_state(platform::UserState::full_screen); }},
        {"blocked", [](ShowToolbar& t) { t.store->set({{"blockApps", "notepad.exe\n  MOUSEPAD \r\n"}}); }},
        {"password", [](ShowToolbar& t) { t.focus(true, std::nullopt, true); }},
        // Without an accessible selection and without the I-beam it was no text selection.
        {"arrow_without_selection", [](ShowToolbar& t) { t.focus(false, std::nullopt); }},
    };
    for (const auto& c : cases) {
        // Rows change the front window, the user state, the settings and the focus, so these go
        // back to good values first. Otherwise a row could pass because of the one before it.
        desktop.bring_to_front(editor_window);
        desktop.set_user_state(platform::UserState::normal);
        store->set({{"blockApps", ""}});
        focus(true, std::string("selected words"));
        c.arrange(*this);
        flow->show_toolbar(300, 300, false, false);
        EXPECT_TRUE(events("toolbar:show").empty()) << c.name;
        EXPECT_FALSE(flow->overlay.copy().toolbar_shown_at) << c.name;
        // A refused call must leave no snapshot behind, or a later action could work on a window
        // that was turned down.
        EXPECT_EQ(flow->selection.copy().window, WindowId{}) << c.name;
    }
    EXPECT_TRUE(clipboard.contents().empty());  // a gesture never touches the clipboard
}

TEST_F(ShowToolbar, SelectionBecomesSnapshotShownStateAndEvent) {
    focus(false, std::string("  Hola amigo  "));
    desktop.set_last_input_tick(4242);
    flow->show_toolbar(1300, 200, false, false);

    const auto snap = flow->selection.copy();
    EXPECT_EQ(snap.app, "mousepad");
    EXPECT_EQ(snap.text, "Hola amigo");
    EXPECT_EQ(snap.window, editor_window);
    EXPECT_EQ(snap.rect, (Rect{1200, 50, 600, 600}));
    EXPECT_EQ(snap.anchor, (Point{1300, 200}));
    const auto overlay = flow->overlay.copy();
    EXPECT_EQ(overlay.toolbar_shown_at, clock.now_ms());
    EXPECT_EQ(overlay.toolbar_input_tick, 4242u);
    EXPECT_FALSE(overlay.toolbar_rect);  // placed only when the page has laid itself out

    const auto shown = events("toolbar:show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].target, "toolbar");
    EXPECT_EQ(shown[0].payload, (nlohmann::json{{"mode", "reader"}, {"app", "mousepad"}, {"target", "EN-US"}}));
    // The log names lengths, never the text.
    ASSERT_FALSE(debug_lines.empty());
    // Both lengths are 10, that of "Hola amigo", although 14 characters were selected, so the text
    // is trimmed before the first count.
    EXPECT_EQ(debug_lines.back(), "app=mousepad editable=false uia_text_len=10 final_len=10 mode=reader");
    for (const auto& line : debug_lines) EXPECT_EQ(line.find("Hola"), std::string::npos);
}

// In a field with text, writer needs a Chinese target and a share of Chinese characters above 0.3,
// blanks not counted: "你好啊 ok" has 3 of 5, "你好 world" only 2 of 7, and exactly 3 of 10 is too few.
// An unset target acts like a Chinese one. Without text, being a field is enough.
TEST_F(ShowToolbar, ModeTable) {
    struct Case {
        const char* name;
        bool editable;
        std::optional<std::string> text;
        bool ibeam;
        std::string incoming;  // "" leaves it unset
        std::string mode;
    } cases[] = {
        {"field_chinese_text", true, "你好啊 ok", false, "", "writer"},
        {"field_little_chinese", true, "你好 world", false, "", "reader"},  // 2 of 7
        {"field_exactly_0_3", true, "你好啊abcdefg", false, "", "reader"},  // 3 of 10
        {"field_traditional_target", true, "你好啊", false, "zh-hant", "writer"},
        {"field_english_user", true, "你好啊", false, "EN-GB", "reader"},
        {"not_a_field", false, "你好啊", false, "", "reader"},
        {"field_ibeam_no_text", true, std::nullopt, true, "EN-GB", "writer"},
        {"ibeam_no_text_no_field", false, std::nullopt, true, "", "reader"},
    };
    for (const auto& c : cases) {
        shell.emitted.clear();
        store->set({{"incomingTarget", c.incoming.empty() ? nlohmann::json(nullptr) : nlohmann::json(c.incoming)}});
        focus(c.editable, c.text);
        flow->show_toolbar(1300, 200, c.ibeam, false);
        const auto shown = events("toolbar:show");
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].payload["mode"], c.mode) << c.name;
        EXPECT_EQ(flow->selection.copy().text.has_value(), c.text.has_value()) << c.name;
    }
}

TEST_F(ShowToolbar, ChatInputAreaCountsAsAField) {
    desktop.bring_to_front(chat_window);  // WeChat.exe at {100, 50, 1000, 800}
    focus(false, std::string("你好啊"));
    // The window spans y 50 to 850, so this point is 750 of 800 down and the next one only 50.
    // Accessibility reports no field for either, which leaves the position to decide.
    flow->show_toolbar(500, 800, false, false);  // low in the window: the input area
    flow->show_toolbar(500, 100, false, false);  // the message history
    const auto shown = events("toolbar:show");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].payload["mode"], "writer");
    EXPECT_EQ(shown[1].payload["mode"], "reader");
    EXPECT_NE(std::find(debug_lines.begin(), debug_lines.end(), "chat app=WeChat.exe caret=false guess=true by=position"),
              debug_lines.end());
}

TEST_F(ShowToolbar, ForcedCopiesWhatTheAccessibilityLayerCannotRead) {
    fakes::FakeTargetApp app(clock, desktop, clipboard);
    // Characters 8 to 21 are "selected part". Accessibility offers no text, so the snapshot has to
    // get it through a copy.
    app.set_text("see the selected part", 8, 21);
    clipboard.external_write_text("user's own clipboard");
    focus(true, std::nullopt);
    flow->show_toolbar(1300, 200, true, true);
    EXPECT_EQ(flow->selection.copy().text, "selected part");
    EXPECT_EQ(clipboard.text(), "user's own clipboard");
    ASSERT_EQ(events("toolbar:show").size(), 1u);
}

TEST_F(ShowToolbar, ForcedTakesTheInputTickAfterTheHotkeyIsReleased) {
    focus(false, std::string("readable text"));
    const auto start = clock.now_ms();
    // The hotkey's Ctrl and Alt are still held when it fires; their release is input too.
    desktop.hold_modifiers({.control = true, .alt = true}, start + 300);
    flow->show_toolbar(1300, 200, true, true);
    EXPECT_GE(flow->overlay.copy().toolbar_shown_at.value_or(0), start + 300);
    // A gesture does not wait.
    desktop.hold_modifiers({.shift = true}, clock.now_ms() + 300);
    const auto gesture = clock.now_ms();
    flow->show_toolbar(1300, 200, true, false);
    // Equal times mean that the fake clock did not move during the call, although Shift was still
    // held.
    EXPECT_EQ(flow->overlay.copy().toolbar_shown_at, gesture);
}

// A gesture over the same kind of field, with an I-beam and no text, does show the toolbar. A
// forced call tries the copy at once, so it already knows that nothing is selected.
TEST_F(ShowToolbar, ForcedWithNothingSelectedShowsNothing) {
    fakes::FakeTargetApp app(clock, desktop, clipboard);
    app.set_text("no selection here");
    focus(true, std::nullopt);
    flow->show_toolbar(1300, 200, true, true);
    EXPECT_TRUE(events("toolbar:show").empty());
}

// The first two letters decide, whatever their case, and a shorter code must not match by half.
TEST(ToolbarMode, ChineseTargetPrefix) {
    EXPECT_TRUE(is_chinese_target("ZH-HANS"));
    EXPECT_TRUE(is_chinese_target("zh-hant"));
    EXPECT_TRUE(is_chinese_target("zH"));
    EXPECT_FALSE(is_chinese_target("EN-US"));
    EXPECT_FALSE(is_chinese_target("z"));
}

}  // namespace
}  // namespace orvanta::flow
