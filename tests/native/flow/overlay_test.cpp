#include <gtest/gtest.h>

#include "flow_fixture.h"

namespace orvanta::flow {
namespace {

using testing_support::chat_window;
using testing_support::editor_window;
using testing_support::own_window;
using testing_support::terminal_window;

class OverlayTest : public testing_support::FlowFixture {};

TEST_F(OverlayTest, ToolbarLayoutShowsOnlyAToolbarThatCountsAsShown) {
    flow->selection.with([](SelectionSnapshot& s) { s.anchor = {500, 400}; });
    flow->toolbar_layout(200, 40);  // before any toolbar:show
    EXPECT_FALSE(shell.windows["toolbar"].visible);
    EXPECT_FALSE(flow->overlay.copy().toolbar_rect);

    flow->overlay.with([&](OverlayState& s) { s.toolbar_shown_at = clock.now_ms(); });
    flow->toolbar_layout(200, 40);
    EXPECT_TRUE(shell.windows["toolbar"].visible);
    EXPECT_EQ(shell.windows["toolbar"].bounds->x, 400);
    EXPECT_EQ(hook.snapshot().toolbar_rect, (Rect{400, 350, 200, 40}));

    flow->hide_toolbar();
    flow->toolbar_layout(220, 40);  // a late re-render after the hide
    EXPECT_FALSE(shell.windows["toolbar"].visible);
    EXPECT_FALSE(flow->overlay.copy().toolbar_rect);
    EXPECT_FALSE(hook.snapshot().toolbar_rect);
}

TEST_F(OverlayTest, PopupLifecycleAndTheHookRectangles) {
    flow->popup_layout(400, 300);  // before any placement: only recorded
    EXPECT_FALSE(shell.windows["popup"].visible);
    flow->show_popup_at(600, 200, true, editor_window);
    const Rect placed{560, 218, 400, 300};
    EXPECT_EQ(flow->overlay.copy().popup_rect, placed);
    EXPECT_EQ(hook.snapshot().popup_rect, placed);
    EXPECT_TRUE(shell.windows["popup"].visible);
    EXPECT_FALSE(shell.windows["popup"].focused);

    flow->popup_interactive(true);
    EXPECT_FALSE(hook.snapshot().popup_rect);  // takes its own clicks now
    EXPECT_TRUE(shell.windows["popup"].interactive);
    flow->popup_interactive(false);
    EXPECT_FALSE(flow->overlay.copy().popup_close_on_outside);
    EXPECT_EQ(hook.snapshot().popup_rect, placed);

    flow->popup_interactive(true);
    flow->hide_popup();
    EXPECT_FALSE(shell.windows["popup"].interactive);
    EXPECT_FALSE(shell.windows["popup"].visible);
    const auto s = flow->overlay.copy();
    EXPECT_FALSE(s.popup_rect);
    EXPECT_FALSE(s.popup_target);
    EXPECT_FALSE(s.popup_interactive);
}

TEST_F(OverlayTest, ASystemCloseForgetsTheWindowAsItsPageWould) {
    // As the setup wires it: the shell's close notice goes to Flow.
    shell.on_window_closed([this](const std::string& label) { flow->window_closed(label); });

    // A reply draft: the popup is interactive and has the focus, and the user presses Alt+F4.
    flow->show_popup_at(600, 200, false, editor_window);
    flow->popup_interactive(true);
    shell.close_window("popup");
    ASSERT_TRUE(shell.has_window("popup"));  // hidden, never destroyed
    EXPECT_FALSE(shell.windows["popup"].visible);
    EXPECT_FALSE(shell.windows["popup"].interactive);
    const auto s = flow->overlay.copy();
    EXPECT_FALSE(s.popup_rect);
    EXPECT_FALSE(s.popup_target);
    EXPECT_FALSE(s.popup_interactive);
    EXPECT_FALSE(hook.snapshot().popup_rect);
    // The draft's page renders once more: a hidden popup is not shown again, and there is no
    // target left for a write-back.
    flow->popup_layout(372, 400);
    EXPECT_FALSE(shell.windows["popup"].visible);
    EXPECT_EQ(flow->check_target().error, "window");

    // The phrase picker closed the same way: disarmed, and the focus goes back.
    flow->open_phrases(PhraseArmed::hotkey);
    desktop.bring_to_front(chat_window);
    shell.close_window("phrases");
    EXPECT_FALSE(shell.windows["phrases"].visible);
    EXPECT_EQ(flow->phrase_target.copy().armed, PhraseArmed::none);
    EXPECT_EQ(desktop.foreground_window(), editor_window);

    flow->overlay.with([&](OverlayState& o) { o.toolbar_shown_at = clock.now_ms(); });
    flow->toolbar_layout(200, 40);
    shell.close_window("toolbar");
    EXPECT_FALSE(flow->overlay.copy().toolbar_shown_at);
    EXPECT_FALSE(hook.snapshot().toolbar_rect);
    flow->toolbar_layout(200, 40);
    EXPECT_FALSE(shell.windows["toolbar"].visible);
}

TEST_F(OverlayTest, EveryNewJobStartsNonInteractive) {
    flow->show_popup_at(600, 200, false, editor_window);
    flow->popup_interactive(true);  // a reply draft left open
    flow->show_popup_at(700, 300, true, chat_window);
    EXPECT_FALSE(flow->overlay.copy().popup_interactive);
    EXPECT_FALSE(shell.windows["popup"].interactive);
    EXPECT_TRUE(hook.snapshot().popup_rect);
    EXPECT_TRUE(flow->overlay.copy().popup_close_on_outside);
}

TEST_F(OverlayTest, ResizeKeepsADraggedOrigin) {
    flow->show_popup_at(600, 200, false, editor_window);
    flow->popup_moved(1700, 900);
    flow->popup_layout(372, 300);
    EXPECT_EQ(flow->overlay.copy().popup_rect, (Rect{1548, 740, 372, 300}));
    EXPECT_EQ(shell.windows["popup"].bounds->y, 740);
}

TEST_F(OverlayTest, PhrasePickerOpensFocusedAtTheCaretWithTheRightLanguage) {
    auto f = facts("/usr/bin/mousepad", {1200, 50, 600, 600});
    f.caret = Rect{960, 800, 1, 18};
    const WindowId with_caret{0x61};
    desktop.add_window(with_caret, f);
    desktop.bring_to_front(with_caret);
    store->set({{"outgoingTarget", "DE"}});
    flow->open_phrases(PhraseArmed::hotkey);
    const auto opened = events("phrases:open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].payload, (nlohmann::json{{"lang", "DE"}, {"app", "mousepad"}}));
    EXPECT_TRUE(shell.windows["phrases"].focused);
    EXPECT_EQ(shell.windows["phrases"].bounds->x, 718);
    EXPECT_EQ(shell.windows["phrases"].bounds->y, 378);
    EXPECT_EQ(flow->phrase_target.copy().window, with_caret);

    // The language remembered for a chat in its current group wins.
    desktop.bring_to_front(chat_window);
    flow->memory.with([](memory::ConversationMemory& m) { m.record(chat_window, "hola", memory::Side::customer, 1); });
    flow->selection.with([](SelectionSnapshot& s) { s.window = chat_window; });
    flow->remember_lang("ES");
    flow->open_phrases(PhraseArmed::trigger);
    EXPECT_EQ(events("phrases:open").back().payload["lang"], "ES");
}

TEST_F(OverlayTest, PhrasePickerRefusesOwnWindowsAndConsoles) {
    flow->overlay.with([&](OverlayState& s) { s.toolbar_shown_at = clock.now_ms(); });
    for (auto window : {own_window, terminal_window}) {
        desktop.bring_to_front(window);
        flow->open_phrases(PhraseArmed::hotkey);
    }
    EXPECT_TRUE(events("phrases:open").empty());
    EXPECT_EQ(flow->phrase_target.copy().armed, PhraseArmed::none);
    EXPECT_TRUE(flow->overlay.copy().toolbar_shown_at);  // the toolbar stays
}

TEST_F(OverlayTest, WindowReadyMakesThePopupTheClipboardOwner) {
    flow->window_ready("toolbar");
    EXPECT_EQ(clipboard.owner(), WindowId{});
    flow->window_ready("popup");
    EXPECT_EQ(clipboard.owner(), WindowId{*shell.native_id("popup")});
}

TEST_F(OverlayTest, RememberedLanguageCountsInItsWindowAndGroupOnly) {
    const WindowId chat_b{0x71};
    flow->memory.with([](memory::ConversationMemory& m) { m.record(chat_window, "hola", memory::Side::customer, 1); });
    flow->selection.with([](SelectionSnapshot& s) { s.window = chat_window; });
    flow->remember_lang("");
    EXPECT_EQ(flow->remembered_lang(chat_window), std::nullopt);
    flow->remember_lang("ES");
    EXPECT_EQ(flow->remembered_lang(chat_window), "ES");

    flow->memory.with([&](memory::ConversationMemory& m) { m.record(chat_b, "hi", memory::Side::customer, 2); });
    EXPECT_EQ(flow->remembered_lang(chat_window), std::nullopt);
    flow->memory.with([](memory::ConversationMemory& m) { m.record(chat_window, "hola", memory::Side::customer, 3); });
    EXPECT_EQ(flow->remembered_lang(chat_window), "ES");  // group 0 again
    flow->memory.with([](memory::ConversationMemory& m) { m.advance_group(chat_window); });
    EXPECT_EQ(flow->remembered_lang(chat_window), std::nullopt);
}

}  // namespace
}  // namespace orvanta::flow
