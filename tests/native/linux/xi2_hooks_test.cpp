// The XInput2 hooks in the virtual session, driven with xdotool against the GTK fixture:
// selections and clicks arrive as the mouse hook's messages, presses on a floating window
// are caught by the hook's grab and never reach the window, a wheel turn still scrolls it,
// and ";" typed twice gives one trigger and leaves one ";".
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

// The fixture posing as one of our floating windows: unmanaged, never focused, at `place`.
class FloatingStandIn {
public:
    explicit FloatingStandIn(const Geometry& place, const std::string& text = "")
        : dump_("/tmp/ov-floating-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
        const std::string at = std::to_string(place.x) + "," + std::to_string(place.y) + "," +
                               std::to_string(place.w) + "," + std::to_string(place.h);
        program_ = std::make_unique<Program>(
            std::vector<std::string>{OV_FIXTURE, "--dump", dump_, "--overlay", at, "--area", text});
        window_ = program_->window();
        wait_until([&] { return !read_file(dump_ + ".clicks").empty(); });
    }
    ~FloatingStandIn() {
        program_.reset();
        for (const char* s : {".clicks", ".scroll"}) std::remove((dump_ + s).c_str());
    }
    WindowId id() const { return WindowId{std::stoull(window_)}; }
    const std::string& window() const { return window_; }
    int clicks() const { return std::atoi(read_file(dump_ + ".clicks").c_str()); }
    long scroll() const { return std::atol(read_file(dump_ + ".scroll").c_str()); }

private:
    static inline int count_ = 0;
    std::string dump_;
    std::unique_ptr<Program> program_;
    std::string window_;
};

// Waits until the hook holds `n` grabs: the published areas are in force.
void wait_for_grabs(const Xi2Hooks& hooks, int n) {
    EXPECT_TRUE(wait_until([&] { return hooks.grabs_held() == n; }, 10000))
        << "grabs held: " << hooks.grabs_held() << ", expected " << n;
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

TEST(Xi2MouseHook, PressesOnAFloatingWindowAreCaughtBeforeItOrTheWindowBelowSeesThem) {
    OV_REQUIRE_DISPLAY();
    GtkFixture fixture({"--focus", "entry"});
    const Geometry g = geometry(fixture.window());
    // Our "toolbar" lies over the fixture's text view.
    FloatingStandIn toolbar({g.x, g.y + 80, g.w, 100});
    const Geometry t = geometry(toolbar.window());
    RunningMouseHook running;
    running.hooks.set_floating_windows(toolbar.id(), WindowId{});
    running.hook.publish_hit_rects(flow::Rect{t.x, t.y, t.w, t.h}, std::nullopt);
    wait_for_grabs(running.hooks, 1);
    // The stand-in's button fills its top.
    const std::string on_button = std::to_string(t.x + t.w / 2) + " " + std::to_string(t.y + 10);
    auto press_is_caught = [&](const std::string& typed) {
        sh("xdotool mousemove " + on_button + " click 1");
        const auto m = running.messages();
        EXPECT_EQ(kinds(m), (std::vector<HookKind>{HookKind::OwnClick}));
        if (!m.empty()) {
            EXPECT_EQ(m[0].flag, 0);
        }
        // The focus stayed where the user works.
        sh("xdotool type " + typed);
        EXPECT_TRUE(wait_until([&] { return fixture.field("entry") == typed; })) << fixture.field("entry");
        EXPECT_EQ(toolbar.clicks(), 0) << "the press reached the floating window";
        EXPECT_EQ(fixture.field("area"), "");
        sh("xdotool key ctrl+a BackSpace");
        EXPECT_TRUE(wait_until([&] { return fixture.field("entry") == ""; }));
    };
    press_is_caught("x");
    // A right press is caught as well, and sends nothing.
    sh("xdotool mousemove " + on_button + " click 3");
    EXPECT_EQ(kinds(running.messages()), (std::vector<HookKind>{}));
    EXPECT_EQ(toolbar.clicks(), 0);

    // The grab outlives what the shell does to a hidden window: unmapped, parked far off the
    // screen, brought back and mapped again.
    sh("xdotool windowunmap --sync " + toolbar.window());
    sh("xdotool windowmove --sync " + toolbar.window() + " -20000 -20000");
    sh("xdotool windowmap --sync " + toolbar.window());
    sh("xdotool windowmove --sync " + toolbar.window() + " " + std::to_string(t.x) + " " + std::to_string(t.y));
    ASSERT_TRUE(wait_until([&] { return geometry(toolbar.window()).x == t.x; }));
    EXPECT_EQ(running.hooks.grabs_held(), 1);
    press_is_caught("y");

    // Without an area the window takes its presses itself, and the same click is its own.
    running.hook.publish_hit_rects(std::nullopt, std::nullopt);
    wait_for_grabs(running.hooks, 0);
    sh("xdotool mousemove " + on_button + " click 1");
    EXPECT_TRUE(wait_until([&] { return toolbar.clicks() == 1; })) << toolbar.clicks();
    EXPECT_EQ(kinds(running.messages()), (std::vector<HookKind>{HookKind::Press}));
}

// A grab another client holds on the window (the window manager's, on a popup that was
// interactive a moment ago) refuses ours; the hook takes it once that one is gone, with no
// input needed to wake it.
TEST(Xi2MouseHook, AGrabRefusedByAnotherClientIsTakenOnceThatOneIsGone) {
    OV_REQUIRE_DISPLAY();
    FloatingStandIn popup({200, 150, 300, 240});
    void* other = hold_button_grab(popup.id().value);
    ASSERT_NE(other, nullptr);

    RunningMouseHook running;
    running.hooks.set_floating_windows(WindowId{}, popup.id());
    running.hook.publish_hit_rects(std::nullopt, flow::Rect{200, 150, 300, 240});
    // Refused: a press on the window would meet the other client's grab first. Once the
    // hook has handled later input it has tried.
    EXPECT_TRUE(running.messages().empty());
    EXPECT_EQ(running.hooks.grabs_held(), 0);

    release_button_grab(other);
    wait_for_grabs(running.hooks, 1);
}

TEST(Xi2MouseHook, DraggingThePopupMovesItsWindow) {
    OV_REQUIRE_DISPLAY();
    FloatingStandIn popup({200, 150, 300, 240});
    RunningMouseHook running;
    const WindowId window = popup.id();
    const auto start = running.desktop.window_facts(window).rect;
    ASSERT_TRUE(start);
    running.hook.set_popup_window(window);
    running.hooks.set_floating_windows(WindowId{}, window);
    running.hook.publish_hit_rects(std::nullopt, *start);
    wait_for_grabs(running.hooks, 1);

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
    EXPECT_EQ(popup.clicks(), 0);
}

TEST(Xi2MouseHook, WheelOverTheFloatingWindowScrollsItAndCountsOnce) {
    OV_REQUIRE_DISPLAY();
    std::string text;
    for (int i = 1; i <= 300; ++i) text += "line " + std::to_string(i) + "\n";
    FloatingStandIn popup({200, 150, 300, 240}, text);
    const Geometry p = geometry(popup.window());
    RunningMouseHook running;
    running.hooks.set_floating_windows(WindowId{}, popup.id());
    running.hook.publish_hit_rects(std::nullopt, flow::Rect{p.x, p.y, p.w, p.h});
    wait_for_grabs(running.hooks, 1);
    ASSERT_EQ(popup.scroll(), 0);
    sh("xdotool mousemove " + std::to_string(p.x + p.w / 2) + " " + std::to_string(p.y + p.h / 2) +
       " click 5 sleep 0.1 click 5 sleep 0.1 click 5");
    EXPECT_EQ(kinds(running.messages()), (std::vector<HookKind>{HookKind::Wheel, HookKind::Wheel, HookKind::Wheel}));
    EXPECT_TRUE(wait_until([&] { return popup.scroll() > 0; })) << "the view did not scroll";
    EXPECT_EQ(popup.clicks(), 0);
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
