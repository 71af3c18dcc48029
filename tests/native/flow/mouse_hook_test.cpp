#include "flow/mouse_hook.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "fakes/fake_desktop.h"
#include "fakes/fake_hooks.h"

namespace orvanta::flow {
namespace {

using platform::MouseEvent;
using platform::MouseEventKind;
using platform::Verdict;
using K = MouseEventKind;

constexpr Rect TOOLBAR{100, 100, 200, 40};
constexpr Rect POPUP{100, 300, 300, 200};

class MouseHookTest : public ::testing::Test {
protected:
    MouseHookTest() : hook(desktop, &hooks) {
        hook.set_up(channel);
        hook.set_popup_window(WindowId{42});
    }

    Verdict ev(K kind, std::int32_t x, std::int32_t y) {
        time += 10;
        return hook.on_event(MouseEvent{kind, x, y, time});
    }
    // A left press and release elsewhere; `move` in between when given.
    void click(std::int32_t x, std::int32_t y) {
        ev(K::left_down, x, y);
        ev(K::left_up, x, y);
    }
    std::vector<HookMessage> drain() {
        std::vector<HookMessage> out;
        while (auto m = channel->try_receive()) out.push_back(*m);
        return out;
    }
    std::vector<HookKind> kinds() {
        std::vector<HookKind> out;
        for (const auto& m : drain()) out.push_back(m.kind);
        return out;
    }

    fakes::FakeDesktop desktop;
    fakes::FakeHooks hooks;
    HookSender channel = std::make_shared<HookChannel>();
    MouseHook hook;
    std::uint32_t time = 5000;
};

TEST_F(MouseHookTest, DoubleAndTripleClickSendSelectionFromTheSecondRelease) {
    ev(K::left_down, 50, 50);
    ev(K::left_up, 50, 50);
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::Press, 0, 50, 50}}));
    ev(K::left_down, 51, 49);
    ev(K::left_up, 51, 49);
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::Press, 0, 51, 49}, {HookKind::Selection, 0, 51, 49}}));
    click(52, 50);
    EXPECT_EQ(kinds(), (std::vector<HookKind>{HookKind::Press, HookKind::Selection}));
}

TEST_F(MouseHookTest, ClickSeriesNeedsClosePressesWithinTheDoubleClickTime) {
    struct Case {
        const char* name;
        std::int32_t dx, dy;
        std::uint32_t gap;
        bool selection;
    };
    const Case cases[] = {
        {"4 px apart", 4, 4, 100, true},
        {"5 px apart horizontally", 5, 0, 100, false},
        {"5 px apart vertically", 0, -5, 100, false},
        {"exactly the double-click time", 0, 0, 500, true},
        {"one ms too late", 0, 0, 501, false},
    };
    for (const auto& c : cases) {
        MouseHook h(desktop, nullptr);
        auto ch = std::make_shared<HookChannel>();
        h.set_up(ch);
        h.on_event({K::left_down, 200, 200, 1000});
        h.on_event({K::left_up, 200, 200, 1001});
        h.on_event({K::left_down, 200 + c.dx, 200 + c.dy, 1000 + c.gap});
        h.on_event({K::left_up, 200 + c.dx, 200 + c.dy, 1001 + c.gap});
        bool selection = false;
        while (auto m = ch->try_receive()) selection |= m->kind == HookKind::Selection;
        EXPECT_EQ(selection, c.selection) << c.name;
    }
}

TEST_F(MouseHookTest, ClickSeriesSurvivesTheTickWrap) {
    MouseHook h(desktop, nullptr);
    auto ch = std::make_shared<HookChannel>();
    h.set_up(ch);
    h.on_event({K::left_down, 10, 10, 0xFFFFFF00u});
    h.on_event({K::left_up, 10, 10, 0xFFFFFF10u});
    h.on_event({K::left_down, 10, 10, 0x00000050u});  // 0x150 ms later, across the wrap
    h.on_event({K::left_up, 10, 10, 0x00000060u});
    std::vector<HookKind> seen;
    while (auto m = ch->try_receive()) seen.push_back(m->kind);
    EXPECT_EQ(seen, (std::vector<HookKind>{HookKind::Press, HookKind::Press, HookKind::Selection}));
}

TEST_F(MouseHookTest, DragTravelOfMoreThanFivePixelsIsASelection) {
    ev(K::left_down, 10, 10);
    ev(K::move, 14, 10);
    ev(K::left_up, 15, 10);  // exactly 5: nothing
    EXPECT_EQ(kinds(), (std::vector<HookKind>{HookKind::Press}));
    time += 1000;
    ev(K::left_down, 10, 10);
    ev(K::left_up, 10, 16);  // 6 px
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::Press, 0, 10, 10}, {HookKind::Selection, 0, 10, 16}}));
}

TEST_F(MouseHookTest, IbeamSeenAtPressMoveOrReleaseSetsTheFlag) {
    // Seen only in the middle of the drag.
    ev(K::left_down, 10, 10);
    desktop.set_ibeam(true);
    ev(K::move, 20, 10);
    desktop.set_ibeam(false);
    ev(K::move, 30, 10);
    ev(K::left_up, 40, 10);
    auto m = drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1], (HookMessage{HookKind::Selection, 1, 40, 10}));

    // An arrow throughout: 0; and once seen, moves stop asking.
    time += 1000;
    ev(K::left_down, 10, 10);
    ev(K::move, 30, 10);
    ev(K::left_up, 40, 10);
    m = drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].flag, 0);

    // Seen only at the release.
    time += 1000;
    ev(K::left_down, 10, 10);
    desktop.set_ibeam(true);
    ev(K::left_up, 40, 10);
    EXPECT_EQ(drain().back(), (HookMessage{HookKind::Selection, 1, 40, 10}));
}

TEST_F(MouseHookTest, MovesWithoutAHeldPressNeverAskForTheCursor) {
    const int before = desktop.ibeam_queries();
    for (int i = 0; i < 10; ++i) ev(K::move, i, i);
    EXPECT_EQ(desktop.ibeam_queries(), before);
    EXPECT_TRUE(drain().empty());
}

TEST_F(MouseHookTest, ToolbarPressIsSwallowedAndReportedAtTheReleasePoint) {
    hook.publish_hit_rects(TOOLBAR, POPUP);
    EXPECT_EQ(ev(K::left_down, 150, 120), Verdict::swallow);
    EXPECT_EQ(ev(K::left_up, 500, 600), Verdict::swallow);  // released outside
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::OwnClick, 0, 500, 600}}));
}

TEST_F(MouseHookTest, ToolbarWinsWhereTheRectanglesOverlap) {
    hook.publish_hit_rects(Rect{100, 100, 200, 40}, Rect{100, 100, 300, 300});
    ev(K::left_down, 110, 110);
    ev(K::left_up, 110, 110);
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::OwnClick, 0, 110, 110}}));
}

TEST_F(MouseHookTest, PopupClickBelowTheDragThreshold) {
    hook.publish_hit_rects(std::nullopt, POPUP);
    EXPECT_EQ(ev(K::left_down, 200, 400), Verdict::swallow);
    EXPECT_TRUE(hook.popup_dragging());
    EXPECT_EQ(ev(K::move, 204, 400), Verdict::pass);
    EXPECT_EQ(ev(K::left_up, 204, 400), Verdict::swallow);
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::OwnClick, 1, 204, 400}}));
    EXPECT_TRUE(desktop.moves().empty());
    EXPECT_FALSE(hook.popup_dragging());
}

TEST_F(MouseHookTest, PopupDragMovesTheWindowAndReportsTheNewCorner) {
    hook.publish_hit_rects(TOOLBAR, POPUP);
    ev(K::left_down, 200, 400);
    ev(K::move, 205, 400);  // the threshold: it moves from here on
    ev(K::move, 206, 398);
    // Published rectangles do not override the hook's own while the drag is moving.
    hook.publish_hit_rects(TOOLBAR, POPUP);
    ev(K::move, 230, 420);
    ev(K::left_up, 230, 420);
    const auto moves = desktop.moves();
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].x, 105);
    EXPECT_EQ(moves[1].y, 298);
    EXPECT_EQ(moves[2].window, WindowId{42});
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::PopupMoved, 1, 130, 320}}));
    EXPECT_EQ(hook.snapshot().popup_rect, (Rect{130, 320, 300, 200}));
    // The catcher areas followed the popup.
    ASSERT_TRUE(hooks.swallow_areas());
    EXPECT_EQ(hooks.swallow_areas()->popup, (Rect{130, 320, 300, 200}));
    EXPECT_EQ(hooks.swallow_areas()->toolbar, TOOLBAR);
}

// A window cut to its card lets the presses in its margin through to the application below;
// the backend says so, and such a press counts as one elsewhere although it lies in the
// window's rectangle.
TEST_F(MouseHookTest, APressTheBackendKnowsIsOffOurWindowsCountsAsOneElsewhere) {
    hook.publish_hit_rects(TOOLBAR, POPUP);
    auto off = [&](K kind, std::int32_t x, std::int32_t y) {
        MouseEvent e{kind, x, y, time += 10};
        e.off_own_windows = true;
        return hook.on_event(e);
    };
    EXPECT_EQ(off(K::left_down, 102, 102), Verdict::pass);
    EXPECT_EQ(ev(K::left_up, 102, 102), Verdict::pass);
    EXPECT_EQ(off(K::right_down, 398, 498), Verdict::pass);
    EXPECT_EQ(off(K::left_down, 398, 498), Verdict::pass);
    EXPECT_EQ(hook.snapshot().own_press, OwnPress::none);
    EXPECT_FALSE(hook.popup_dragging());
    EXPECT_EQ(kinds(), (std::vector<HookKind>{HookKind::Press, HookKind::Press, HookKind::Press}));
    // The same point on the card itself is ours.
    EXPECT_EQ(ev(K::left_down, 102, 102), Verdict::swallow);
    EXPECT_EQ(ev(K::left_up, 102, 102), Verdict::swallow);
    EXPECT_EQ(kinds(), (std::vector<HookKind>{HookKind::OwnClick}));
}

TEST_F(MouseHookTest, RightAndMiddleButtons) {
    hook.publish_hit_rects(TOOLBAR, POPUP);
    EXPECT_EQ(ev(K::right_down, 150, 120), Verdict::swallow);
    EXPECT_EQ(ev(K::right_up, 150, 120), Verdict::swallow);
    EXPECT_EQ(ev(K::middle_down, 200, 400), Verdict::swallow);
    EXPECT_EQ(ev(K::middle_up, 200, 400), Verdict::swallow);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(ev(K::right_down, 5, 5), Verdict::pass);
    EXPECT_EQ(ev(K::right_up, 5, 5), Verdict::pass);
    EXPECT_EQ(ev(K::middle_down, 6, 6), Verdict::pass);
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::Press, 0, 5, 5}, {HookKind::Press, 0, 6, 6}}));
}

TEST_F(MouseHookTest, WheelIsReportedAndNeverSwallowed) {
    hook.publish_hit_rects(TOOLBAR, POPUP);
    EXPECT_EQ(ev(K::wheel, 200, 400), Verdict::pass);
    EXPECT_EQ(ev(K::wheel_horizontal, 1, 2), Verdict::pass);
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::Wheel, 0, 200, 400}, {HookKind::Wheel, 0, 1, 2}}));
    EXPECT_EQ(ev(K::other, 200, 400), Verdict::pass);
    EXPECT_TRUE(drain().empty());
}

TEST_F(MouseHookTest, OwnPressesLeaveTheClickSeriesAlone) {
    hook.publish_hit_rects(TOOLBAR, std::nullopt);
    click(20, 20);
    ev(K::left_down, 150, 120);
    ev(K::left_up, 150, 120);
    click(20, 20);  // still the second click of the series
    const auto k = kinds();
    EXPECT_EQ(k.back(), HookKind::Selection);
}

TEST_F(MouseHookTest, BeforeSetUpEverythingPasses) {
    MouseHook h(desktop, nullptr);
    h.publish_hit_rects(TOOLBAR, POPUP);  // ignored before set-up
    EXPECT_EQ(h.on_event({K::left_down, 150, 120, 1}), Verdict::pass);
    EXPECT_EQ(h.on_event({K::left_up, 150, 120, 2}), Verdict::pass);
    EXPECT_EQ(h.last_mouse_time(), 2u);
}

TEST_F(MouseHookTest, BusyLockPassesEverythingUnchanged) {
    hook.publish_hit_rects(TOOLBAR, POPUP);
    {
        auto held = hook.hold_lock();
        EXPECT_EQ(ev(K::left_down, 150, 120), Verdict::pass);
        EXPECT_EQ(ev(K::left_down, 10, 10), Verdict::pass);
        EXPECT_EQ(ev(K::wheel, 10, 10), Verdict::pass);
    }
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(hook.snapshot().press);
    EXPECT_EQ(hook.last_mouse_time(), time);
}

TEST_F(MouseHookTest, ReleaseLostToABusyLockLeavesNoStaleDrag) {
    hook.publish_hit_rects(std::nullopt, POPUP);
    ev(K::left_down, 200, 400);
    {
        auto held = hook.hold_lock();
        EXPECT_EQ(ev(K::left_up, 200, 400), Verdict::pass);
    }
    // No move tries to drag the popup any more.
    EXPECT_FALSE(hook.popup_dragging());
    ev(K::move, 260, 460);
    EXPECT_TRUE(desktop.moves().empty());
    // A later press elsewhere ends the stale own press: its release is an ordinary one.
    time += 1000;
    EXPECT_EQ(ev(K::left_down, 10, 10), Verdict::pass);
    EXPECT_EQ(ev(K::left_up, 30, 10), Verdict::pass);
    EXPECT_EQ(drain(), (std::vector<HookMessage>{{HookKind::Press, 0, 10, 10}, {HookKind::Selection, 0, 30, 10}}));
    const HookState s = hook.snapshot();
    EXPECT_EQ(s.own_press, OwnPress::none);
    EXPECT_FALSE(s.drag);
}

TEST_F(MouseHookTest, ReleaseWithoutPressSendsNothing) {
    EXPECT_EQ(ev(K::left_up, 10, 10), Verdict::pass);
    EXPECT_TRUE(drain().empty());
}

TEST(MouseHookThread, InstallFailureWritesOneLine) {
    fakes::FakeDesktop desktop;
    fakes::FakeHooks hooks;
    hooks.fail_mouse_install("no display");
    MouseHook hook(desktop, &hooks);
    std::ostringstream err;
    mouse_hook_thread(hooks, hook, err);
    EXPECT_EQ(err.str(), "[Orvanta] 无法安装鼠标监听：no display\n");
}

TEST(MouseHookThread, InstalledHookDecidesThroughTheHandler) {
    fakes::FakeDesktop desktop;
    fakes::FakeHooks hooks;
    MouseHook hook(desktop, &hooks);
    auto ch = std::make_shared<HookChannel>();
    hook.set_up(ch);
    hook.publish_hit_rects(TOOLBAR, std::nullopt);
    std::ostringstream err;
    mouse_hook_thread(hooks, hook, err);
    EXPECT_TRUE(err.str().empty());
    EXPECT_EQ(hooks.feed({K::left_down, 150, 120, 1}), Verdict::swallow);
}

}  // namespace
}  // namespace orvanta::flow
