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
    // Every message the input so far gave. A horizontal wheel turn on the bare desktop in
    // the screen's far corner comes last: once its message is in, every earlier event has
    // been handled.
    std::vector<HookMessage> messages() {
        const Geometry screen = screen_geometry();
        const int x = screen.w - 2, y = screen.h - 2;
        sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 6");
        std::vector<HookMessage> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            auto m = channel->receive_for(std::chrono::milliseconds(100));
            if (!m) continue;
            if (m->kind == HookKind::Wheel && m->x == x && m->y == y) return out;
            out.push_back(*m);
        }
        ADD_FAILURE() << "the hook never reported the closing wheel turn";
        return out;
    }

    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    X11Desktop desktop;
    Xi2Hooks hooks;
    flow::MouseHook hook;
    flow::HookSender channel = std::make_shared<flow::HookChannel>();
    std::thread thread;
};

// Waits until `n` of the hook's catcher windows are mapped: the published areas are in force.
void wait_for_catchers(int n) {
    std::string out;
    const bool done = wait_until([&] {
        out = sh("xdotool search --onlyvisible --name '^orvanta-catcher$' 2>/dev/null | wc -l");
        return std::atoi(out.c_str()) == n;
    }, 10000);
    EXPECT_TRUE(done) << "catchers mapped: " << out << ", expected " << n;
}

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
    wait_for_catchers(1);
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
    wait_for_catchers(0);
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
    wait_for_catchers(1);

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
    wait_for_catchers(1);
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

// The key hook with a gate that counts its calls: a refused ";;" typed last is the sign
// that everything typed before it was handled.
class RunningKeyHook {
public:
    explicit RunningKeyHook() : hooks(input), state(hooks) {
        state.update(true, channel, [this] {
            ++gate_calls;
            return allow.load();
        });
    }
    bool installed() {
        return wait_until([&] { return state.status() == KeyHookStatus::installed; });
    }
    // Triggers sent for what was typed so far; `pair` is the trigger key typed twice.
    int triggers(const std::string& pair = ";;") {
        allow = false;
        const int before = gate_calls;
        sh("xdotool type --delay 120 '" + pair + "'");
        EXPECT_TRUE(wait_until([&] { return gate_calls > before; }, 10000)) << "the closing ';;' never reached the gate";
        allow = true;
        int n = 0;
        while (auto m = channel->try_receive()) n += m->kind == HookKind::PhraseTrigger;
        return n;
    }

    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    Xi2Hooks hooks;
    flow::KeyHookState state;
    std::shared_ptr<flow::HookChannel> channel = std::make_shared<flow::HookChannel>();
    std::atomic<int> gate_calls{0};
    std::atomic<bool> allow{true};
};

TEST(Xi2KeyHook, DoubleSemicolonTriggersOnceAndLeavesOne) {
    OV_REQUIRE_DISPLAY();
    GtkFixture fixture({"--focus", "entry"});
    RunningKeyHook running;
    ASSERT_TRUE(running.installed());

    sh("xdotool type --delay 120 'a;;'");
    ASSERT_TRUE(wait_until([&] { return fixture.field("entry") == "a;"; })) << fixture.field("entry");
    EXPECT_EQ(running.triggers(), 1);
    ASSERT_TRUE(wait_until([&] { return fixture.field("entry") == "a;;;"; })) << fixture.field("entry");

    // Off: nothing is taken back any more.
    running.state.update(false, running.channel, {});
    sh("xdotool type --delay 120 ';;'");
    EXPECT_TRUE(wait_until([&] { return fixture.field("entry") == "a;;;;;"; })) << fixture.field("entry");
    EXPECT_FALSE(running.channel->try_receive());
}

// Sets the session's keyboard layout for one test and puts the old one back.
class Layout {
public:
    explicit Layout(const std::string& layout) : before_(sh("setxkbmap -query | awk '/^layout:/{print $2}'")) {
        sh("setxkbmap " + layout);
    }
    ~Layout() { sh("setxkbmap " + (before_.empty() ? std::string("us") : before_)); }

private:
    std::string before_;
};

TEST(Xi2KeyHook, TheTriggerIsTheUsSemicolonKeyWhateverTheLayoutTypes) {
    OV_REQUIRE_DISPLAY();
    // On the German layout that key types "ö", and ";" needs Shift.
    Layout german("de");
    GtkFixture fixture({"--focus", "entry"});
    RunningKeyHook running;
    ASSERT_TRUE(running.installed());

    sh("xdotool type --delay 120 'aöö'");
    ASSERT_TRUE(wait_until([&] { return fixture.field("entry") == "aö"; })) << fixture.field("entry");
    EXPECT_EQ(running.triggers("öö"), 1);
    EXPECT_TRUE(wait_until([&] { return fixture.field("entry") == "aööö"; })) << fixture.field("entry");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
