// The XInput2 hooks in the virtual session, driven with xdotool against the GTK fixture:
// selections and clicks arrive as the mouse hook's messages, presses on a catcher never
// reach the window below, and ";" typed twice gives one trigger and leaves one ";".
#include "platform/linux/xi2_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "flow/key_hook.h"
#include "flow/mouse_hook.h"
#include "platform/linux/x11_desktop.h"
#include "x11_session_support.h"

namespace orvanta::platform::linux_backend {
namespace {

using namespace orvanta::testing_x11;
using flow::HookKind;
using flow::HookMessage;

// The mouse hook running on a thread of its own, as ov-mouse-hook does.
class RunningMouseHook {
public:
    RunningMouseHook() : desktop(input), hooks(input), hook(desktop, &hooks) {
        hook.set_up(channel);
        thread = std::thread([this] { flow::mouse_hook_thread(hooks, hook, std::cerr); });
        wait_until([this] { return input->listening.load(); });
    }
    ~RunningMouseHook() {
        hooks.stop_mouse_hook();
        thread.join();
    }
    // Every message that arrives within `ms` of quiet.
    std::vector<HookMessage> messages(int ms = 400) {
        std::vector<HookMessage> out;
        while (auto m = channel->receive_for(std::chrono::milliseconds(ms))) out.push_back(*m);
        return out;
    }

    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    X11Desktop desktop;
    Xi2Hooks hooks;
    flow::MouseHook hook;
    flow::HookSender channel = std::make_shared<flow::HookChannel>();
    std::thread thread;
};

std::vector<HookKind> kinds(const std::vector<HookMessage>& m) {
    std::vector<HookKind> out;
    for (const auto& x : m) out.push_back(x.kind);
    return out;
}

TEST(Xi2MouseHook, DragAndDoubleClickSelectionsArriveAsMessages) {
    OV_REQUIRE_DISPLAY();
    GtkFixture fixture({"--entry", "hello brave new world"});
    const Geometry g = geometry(fixture.window());
    RunningMouseHook running;
    const int y = g.y + 15;
    sh("xdotool mousemove " + std::to_string(g.x + 10) + " " + std::to_string(y));
    sh("xdotool mousedown 1 mousemove_relative 30 0 mousemove_relative 30 0 mouseup 1");
    auto drag = running.messages();
    ASSERT_EQ(kinds(drag), (std::vector<HookKind>{HookKind::Press, HookKind::Selection}));
    EXPECT_EQ(drag[1].x, g.x + 70);
    EXPECT_EQ(drag[1].y, y);
    EXPECT_EQ(drag[1].flag, 1) << "the entry shows the text I-beam";

    sh("xdotool mousemove " + std::to_string(g.x + 40) + " " + std::to_string(y) + " click --repeat 2 --delay 80 1");
    EXPECT_EQ(kinds(running.messages()), (std::vector<HookKind>{HookKind::Press, HookKind::Press, HookKind::Selection}));

    // A plain click is only a press.
    sh("xdotool sleep 0.6 click 1");
    EXPECT_EQ(kinds(running.messages()), (std::vector<HookKind>{HookKind::Press}));
}

TEST(Xi2MouseHook, PressesOnACatcherNeverReachTheWindowBelow) {
    OV_REQUIRE_DISPLAY();
    GtkFixture fixture({"--focus", "entry"});
    const Geometry g = geometry(fixture.window());
    RunningMouseHook running;
    // Our "toolbar" lies over the fixture's text view.
    const flow::Rect toolbar{g.x, g.y + 80, g.w, 100};
    running.hook.publish_hit_rects(toolbar, std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string in_view = std::to_string(g.x + g.w / 2) + " " + std::to_string(g.y + 120);

    sh("xdotool mousemove " + in_view + " click 1");
    const auto m = running.messages();
    ASSERT_EQ(kinds(m), (std::vector<HookKind>{HookKind::OwnClick}));
    EXPECT_EQ(m[0].flag, 0);
    sh("xdotool type x");
    ASSERT_TRUE(wait_until([&] { return fixture.field("entry") == "x"; })) << fixture.field("entry");
    EXPECT_EQ(fixture.field("area"), "");

    // Without the catcher the same click focuses the text view.
    running.hook.publish_hit_rects(std::nullopt, std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sh("xdotool mousemove " + in_view + " click 1");
    sh("xdotool type y");
    EXPECT_TRUE(wait_until([&] { return fixture.field("area") == "y"; })) << fixture.field("area");
}

TEST(Xi2MouseHook, DraggingThePopupMovesItsWindow) {
    OV_REQUIRE_DISPLAY();
    // The fixture stands in for our popup window.
    GtkFixture popup;
    RunningMouseHook running;
    const WindowId window{std::stoull(popup.window())};
    const auto start = running.desktop.window_facts(window).rect;
    ASSERT_TRUE(start);
    running.hook.set_popup_window(window);
    running.hook.publish_hit_rects(std::nullopt, *start);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const int px = start->x + 50, py = start->y + 150;
    sh("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 1");
    move_pointer_with_motion(px + 20, py);
    move_pointer_with_motion(px + 40, py + 10);
    sh("xdotool mouseup 1");
    const auto m = running.messages();
    ASSERT_EQ(kinds(m), (std::vector<HookKind>{HookKind::PopupMoved}));
    EXPECT_EQ(m[0].x, start->x + 40);
    EXPECT_EQ(m[0].y, start->y + 10);
    std::optional<Rect> now;
    EXPECT_TRUE(wait_until([&] {
        now = running.desktop.window_facts(window).rect;
        return now && now->x == start->x + 40 && now->y == start->y + 10;
    })) << (now ? now->x : -1) << "," << (now ? now->y : -1);
}

TEST(Xi2MouseHook, WheelOverACatcherScrollsTheWindowBelowAndCountsOnce) {
    OV_REQUIRE_DISPLAY();
    const std::string file = "/tmp/ov-wheel-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream out(file);
        for (int i = 1; i <= 300; ++i) out << "line " << i << "\n";
    }
    auto pad = start_mousepad(file);
    const std::string window = pad->window();
    ASSERT_FALSE(window.empty());
    activate(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Geometry g = geometry(window);
    RunningMouseHook running;
    // Our "popup" lies over mousepad's text; the wheel must still scroll it.
    running.hook.publish_hit_rects(std::nullopt, flow::Rect{g.x, g.y + g.h / 3, g.w, g.h / 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string shot = "/tmp/ov-wheel-" + std::to_string(getpid());
    sh("import -window " + window + " " + shot + "-before.png");
    sh("xdotool mousemove " + std::to_string(g.x + g.w / 2) + " " + std::to_string(g.y + g.h / 2) +
       " click 5 sleep 0.1 click 5 sleep 0.1 click 5");
    const auto m = running.messages();
    EXPECT_EQ(kinds(m), (std::vector<HookKind>{HookKind::Wheel, HookKind::Wheel, HookKind::Wheel}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sh("import -window " + window + " " + shot + "-after.png");
    // Only a band in the middle is compared: the caret blinks at the top.
    const std::string band = std::to_string(g.w) + "x" + std::to_string(g.h / 5) + "+0+" + std::to_string(2 * g.h / 5);
    const std::string differing = sh("compare -metric AE " + shot + "-before.png[" + band + "] " + shot +
                                     "-after.png[" + band + "] null: 2>&1");
    EXPECT_GT(std::atol(differing.c_str()), 0) << "the text view did not scroll";
    std::remove((shot + "-before.png").c_str());
    std::remove((shot + "-after.png").c_str());
    pad.reset();
    std::remove(file.c_str());
}

TEST(Xi2KeyHook, DoubleSemicolonTriggersOnceAndLeavesOne) {
    OV_REQUIRE_DISPLAY();
    GtkFixture fixture({"--focus", "entry"});
    auto input = std::make_shared<InputState>();
    Xi2Hooks hooks(input);
    flow::KeyHookState state(hooks);
    auto channel = std::make_shared<flow::HookChannel>();
    state.update(true, channel, [] { return true; });
    ASSERT_TRUE(wait_until([&] { return state.status() == KeyHookStatus::installed; }));

    sh("xdotool type --delay 120 'a;;'");
    ASSERT_TRUE(wait_until([&] { return fixture.field("entry") == "a;"; })) << fixture.field("entry");
    int triggers = 0;
    while (auto m = channel->receive_for(std::chrono::milliseconds(300))) triggers += m->kind == HookKind::PhraseTrigger;
    EXPECT_EQ(triggers, 1);

    // Off: nothing is taken back any more.
    state.update(false, channel, {});
    sh("xdotool type --delay 120 ';;'");
    EXPECT_TRUE(wait_until([&] { return fixture.field("entry") == "a;;;"; })) << fixture.field("entry");
    EXPECT_FALSE(channel->try_receive());
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
