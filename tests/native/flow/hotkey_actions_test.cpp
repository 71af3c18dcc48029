#include "flow/hotkey_actions.h"

#include <gtest/gtest.h>

#include "flow_fixture.h"

namespace orvanta::flow {
namespace {

using testing_support::chat_window;
using testing_support::editor_window;
using testing_support::terminal_window;

class InputHotkeyTest : public testing_support::FlowFixture {
public:
    InputHotkeyTest() : app(clock, desktop, clipboard) {}
    fakes::FakeTargetApp app;
};

TEST_F(InputHotkeyTest, EditableBoxGoesToThePopupAtTheCaret) {
    auto f = facts("/usr/bin/mousepad", {1200, 50, 600, 600});
    f.caret = Rect{100, 200, 1, 18};
    const WindowId box{0x62};
    desktop.add_window(box, f);
    desktop.bring_to_front(box);
    focus(true, std::nullopt);
    app.set_text("hola mundo");
    clipboard.external_write_text("mine");
    input_thread(flow);
    const auto runs = events("popup:run");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].payload, (nlohmann::json{{"act", "input"}, {"text", "hola mundo"}, {"hint", nullptr}}));
    const auto s = flow->overlay.copy();
    EXPECT_EQ(s.popup_target, box);
    EXPECT_FALSE(s.popup_close_on_outside);
    EXPECT_EQ(s.popup_rect->y, 218 + 18);  // anchored at (100, 218), 18 px below
    EXPECT_EQ(clipboard.text(), "mine");
}

TEST_F(InputHotkeyTest, ChatWindowsAlwaysCountAsAnInputBox) {
    desktop.bring_to_front(chat_window);
    focus(false, std::nullopt);
    flow->memory.with([](memory::ConversationMemory& m) { m.record(chat_window, "hola", memory::Side::customer, 1); });
    flow->selection.with([](SelectionSnapshot& s) { s.window = chat_window; });
    flow->remember_lang("ES");
    app.set_text("");
    input_thread(flow);
    EXPECT_EQ(events("popup:run").back().payload, (nlohmann::json{{"act", "input"}, {"text", ""}, {"hint", "ES"}}));
}

TEST_F(InputHotkeyTest, NonEditableElementGetsNoInputWithoutTouchingTheClipboard) {
    focus(false, std::nullopt);
    input_thread(flow);
    EXPECT_EQ(events("popup:run").back().payload, (nlohmann::json{{"act", "input_none"}, {"text", ""}}));
    EXPECT_TRUE(desktop.sent_keys().empty());
}

TEST_F(InputHotkeyTest, RefusalsTable) {
    flow->overlay.with([&](OverlayState& s) { s.toolbar_shown_at = clock.now_ms(); });
    desktop.bring_to_front(terminal_window);
    input_thread(flow);
    EXPECT_TRUE(flow->overlay.copy().toolbar_shown_at);  // a console: nothing at all

    desktop.bring_to_front(editor_window);
    focus(true, std::nullopt, true);
    input_thread(flow);
    EXPECT_FALSE(flow->overlay.copy().toolbar_shown_at);  // a password field: toolbar hidden, no popup
    EXPECT_TRUE(events("popup:run").empty());

    // Busy desktops and blocked applications do not stop this hotkey.
    desktop.set_user_state(platform::UserState::busy);
    store->set({{"blockApps", "mousepad"}});
    focus(false, std::nullopt);
    input_thread(flow);
    EXPECT_EQ(events("popup:run").size(), 1u);
}

TEST_F(InputHotkeyTest, SummonAndPhraseThreads) {
    focus(false, std::string("text"));
    store->set({{"toolbarEnabled", false}});
    desktop.set_cursor(platform::Point{1300, 300});
    summon_thread(flow);
    EXPECT_EQ(events("toolbar:show").size(), 1u);
    EXPECT_EQ(flow->selection.copy().anchor, (Point{1300, 300}));
    phrase_thread(flow);
    EXPECT_EQ(flow->phrase_target.copy().armed, PhraseArmed::hotkey);
}

}  // namespace
}  // namespace orvanta::flow
