/*
 * Tests the watcher, which turns events from the mouse hook into calls on the flow and hides a
 * toolbar that is no longer wanted. handle takes one event with a kind, a number and a point. idle
 * compares the last input, the last mouse event, the clock and the cursor with what was noted when
 * the toolbar was shown. Both work on the flow's shared state, so the tests prepare that state
 * first and read it back afterwards.
 */
#include "flow/watcher.h"

#include <gtest/gtest.h>

#include "flow_fixture.h"

namespace orvanta::flow {
namespace {

using testing_support::chat_window;
using testing_support::editor_window;

class WatcherTest : public testing_support::FlowFixture {
public:
    Watcher watcher{flow};

    void mouse_event_at(std::uint32_t time) {
        hook.on_event(platform::MouseEvent{platform::MouseEventKind::move, 1, 1, time});
    }
    // The toolbar shown and placed at {400, 350, 200, 40}.
    void show_placed_toolbar() {
        // The anchor must be set before the layout call, which places the toolbar by it: centred
        // at 500 - 200 / 2 = 400, with its top at 400 - 40 - 10 = 350.
        flow->selection.with([](SelectionSnapshot& s) { s.anchor = {500, 400}; });
        flow->overlay.with([&](OverlayState& s) {
            s.toolbar_shown_at = clock.now_ms();
            s.toolbar_input_tick = desktop.last_input_tick();
        });
        flow->toolbar_layout(200, 40);
        ASSERT_EQ(flow->overlay.copy().toolbar_rect, (Rect{400, 350, 200, 40}));
    }
    // Goes by the placed rectangle and not by the time of showing, so a toolbar still waiting for
    // its layout counts as not shown.
    bool toolbar_shown() const { return flow->overlay.copy().toolbar_rect.has_value(); }
};

// The band is 400 times the scale, but at most 38% of the width: 380 of 1000, and 800 for scale 2
// and width 3000, where the share would be 1140.
TEST(ChatListBand, TheSmallerOfScaledWidthAndShareOfTheWindow) {
    EXPECT_EQ(chat_list_band(1.0, 1000), 380);
    EXPECT_EQ(chat_list_band(2.0, 3000), 800);
    EXPECT_EQ(chat_list_band(1.0, 0), 0);
}

TEST_F(WatcherTest, PressInTheChatListOpensOneNewGroup) {
    // WeChat.exe at x 100, width 1000, scale 1: the band is 100 <= x < 480.
    struct Case {
        std::int32_t x;
        std::uint32_t group;
    } cases[] = {{100, 1}, {479, 1}, {480, 0}, {99, 0}};
    for (const auto& c : cases) {
        // Every row needs a fresh memory with one entry, since a press on an empty memory opens no
        // group.
        flow->memory.with([](memory::ConversationMemory& m) {
            m = memory::ConversationMemory{};
            m.record(chat_window, "hello", memory::Side::customer, 1);
        });
        watcher.handle({HookKind::Press, 0, c.x, 300});
        watcher.handle({HookKind::Press, 0, c.x, 300});  // again, with nothing recorded between
        EXPECT_EQ(flow->memory.copy().group(), c.group) << c.x;
    }
}

TEST_F(WatcherTest, PressWithAnEmptyMemoryDoesNotInspectTheWindow) {
    // The query count shows that a press costs no window lookup while there is no conversation to
    // split.
    const auto before = desktop.facts_queries();
    watcher.handle({HookKind::Press, 0, 200, 300});
    EXPECT_EQ(desktop.facts_queries(), before);
}

TEST_F(WatcherTest, PressHidesTheToolbarAndAPopupThatClosesOnOutsidePresses) {
    show_placed_toolbar();
    flow->show_popup_at(600, 600, true, editor_window);
    watcher.handle({HookKind::Press, 0, 10, 10});
    EXPECT_FALSE(toolbar_shown());
    EXPECT_FALSE(shell.windows["toolbar"].visible);
    EXPECT_FALSE(flow->overlay.copy().popup_rect);

    // An interactive popup never closes on an outside press.
    flow->show_popup_at(600, 600, true, editor_window);
    // The popup was opened to close on outside presses, so it is this call that keeps it open.
    flow->popup_interactive(true);
    watcher.handle({HookKind::Press, 0, 10, 10});
    EXPECT_TRUE(flow->overlay.copy().popup_rect);
}

TEST_F(WatcherTest, WheelOverThePopupKeepsBothElseHidesTheToolbar) {
    show_placed_toolbar();
    flow->show_popup_at(600, 600, true, editor_window);  // {560, 618, 372, 160}
    watcher.handle({HookKind::Wheel, 0, 600, 650});
    EXPECT_TRUE(toolbar_shown());
    // The toolbar is not spared as the popup is: a wheel turn right over it hides it. The popup
    // stays, although a press at this point would close it.
    watcher.handle({HookKind::Wheel, 0, 450, 360});  // over the toolbar itself
    EXPECT_FALSE(toolbar_shown());
    EXPECT_TRUE(flow->overlay.copy().popup_rect);
}

TEST_F(WatcherTest, OwnClicksReachThePageInCssPixels) {
    add_monitor_at(1920, 1.5);
    flow->selection.with([](SelectionSnapshot& s) { s.anchor = {2500, 500}; });
    flow->overlay.with([&](OverlayState& s) { s.toolbar_shown_at = clock.now_ms(); });
    flow->toolbar_layout(200, 40);
    const auto r = *flow->overlay.copy().toolbar_rect;
    // The page gets the offset from the toolbar's corner divided by the monitor's scale: 30 / 1.5
    // = 20 and 15 / 1.5 = 10.
    watcher.handle({HookKind::OwnClick, 0, r.x + 30, r.y + 15});
    const auto clicks = events("toolbar:click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].target, "toolbar");
    EXPECT_EQ(clicks[0].payload, (nlohmann::json{{"x", 20.0}, {"y", 10.0}}));

    // A click on a popup that is hidden by now does nothing.
    watcher.handle({HookKind::OwnClick, 1, 10, 10});
    EXPECT_TRUE(events("popup:click").empty());
}

TEST_F(WatcherTest, SelectionWaitsAndAsksForTheToolbarUnlessSwitchedOff) {
    focus(false, std::string("text"));
    const auto start = clock.now_ms();
    watcher.handle({HookKind::Selection, 1, 1300, 200});
    EXPECT_EQ(clock.now_ms() - start, SELECTION_PAUSE_MS);
    EXPECT_EQ(events("toolbar:show").size(), 1u);
    store->set({{"toolbarEnabled", false}});
    watcher.handle({HookKind::Selection, 1, 1300, 200});
    // The count stays at 1, so the setting is looked up for each selection and a change takes
    // effect on the next one.
    EXPECT_EQ(events("toolbar:show").size(), 1u);
}

TEST_F(WatcherTest, PopupMovesAndTheTriggerReachFlow) {
    flow->show_popup_at(600, 600, false, editor_window);
    watcher.handle({HookKind::PopupMoved, 1, 700, 100});
    EXPECT_EQ(flow->overlay.copy().popup_rect, (Rect{700, 100, 372, 160}));
    EXPECT_EQ(hook.snapshot().popup_rect, (Rect{700, 100, 372, 160}));
    // The number 1 above means the popup; a move with 0 must not shift it.
    watcher.handle({HookKind::PopupMoved, 0, 1, 1});
    EXPECT_EQ(flow->overlay.copy().popup_rect->x, 700);

    watcher.handle({HookKind::PhraseTrigger, 0, 0, 0});
    EXPECT_EQ(flow->phrase_target.copy().armed, PhraseArmed::trigger);
    EXPECT_EQ(flow->phrase_target.copy().window, editor_window);
}

// Input well after the last mouse event counts as typing: a lag of 10 ms is still the mouse, 100
// ms is not. Typing hides the toolbar even under the pointer, which holds off only the time limit.
// That limit must be passed, not just reached. The lag is an unsigned 32-bit difference, so it
// stays right when the tick wraps.
TEST_F(WatcherTest, IdleRuleHidesAfterTypingOrEightSecondsAwayFromThePointer) {
    struct Case {
        const char* name;
        std::uint32_t input_tick;     // the system's last input, vs. 1000 at show time
        std::uint32_t mouse_time;     // the hook's last mouse event
        std::uint64_t elapsed_ms;
        platform::Point cursor;
        bool shown_after;
    } cases[] = {
        {"quiet", 1000, 1000, 1000, {10, 10}, true},
        {"mouse_moved", 2000, 1990, 1000, {10, 10}, true},
        {"typed", 2000, 1900, 1000, {10, 10}, false},
        {"typed_over_toolbar", 2000, 1900, 1000, {450, 360}, false},
        {"eight_seconds_exactly", 1000, 1000, 8000, {10, 10}, true},
        {"past_eight_seconds", 1000, 1000, 8001, {10, 10}, false},
        {"resting_on_toolbar", 1000, 1000, 60000, {450, 360}, true},
        {"tick_wrapped", 5, 0xFFFFFFF0u, 1000, {10, 10}, true},  // 21 ms after the mouse
    };
    for (const auto& c : cases) {
        // Comes before the showing, which notes this tick as the one to compare with later.
        desktop.set_last_input_tick(1000);
        show_placed_toolbar();
        desktop.set_last_input_tick(c.input_tick);
        mouse_event_at(c.mouse_time);
        clock.advance(c.elapsed_ms);
        desktop.set_cursor(c.cursor);
        watcher.idle();
        EXPECT_EQ(toolbar_shown(), c.shown_after) << c.name;
        flow->hide_toolbar();
    }
}

TEST_F(WatcherTest, PointerRestKeepsRestartingTheIdleTime) {
    show_placed_toolbar();
    desktop.set_cursor(platform::Point{450, 360});
    clock.advance(20000);
    // With the pointer on the toolbar, this check restarts the time. Otherwise the next check
    // would see 28000 ms and hide the toolbar; now it sees exactly 8000.
    watcher.idle();
    desktop.set_cursor(platform::Point{10, 10});
    clock.advance(8000);
    watcher.idle();
    EXPECT_TRUE(toolbar_shown());
    clock.advance(1);
    watcher.idle();
    EXPECT_FALSE(toolbar_shown());
}

TEST_F(WatcherTest, AToolbarWaitingForItsPageIsNotIdle) {
    flow->overlay.with([&](OverlayState& s) { s.toolbar_shown_at = clock.now_ms(); });
    clock.advance(60000);
    // No layout call has been made, so there is no rectangle yet, and the time limit does not
    // apply even after 60 seconds.
    watcher.idle();
    EXPECT_TRUE(flow->overlay.copy().toolbar_shown_at);
}

}  // namespace
}  // namespace orvanta::flow
