// The X11 hotkey registrar against the real X server of the test session, with a second
// client standing in for another program.
#include "platform/linux/hotkey_registrar_x11.h"

#include <gtest/gtest.h>
// Xlib after gtest: its None macro would break gtest's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "hotkeys/grammar.h"
#include "hotkeys/hotkeys.h"
#include "x11_session_support.h"

namespace orvanta::platform::linux_backend {
namespace {

bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

Hotkey hk(std::string_view text) { return *hotkeys::parse(text); }

// Another X client that grabs a combination the way any program would.
class OtherClient {
public:
    OtherClient() : d_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (d_) XCloseDisplay(d_);
    }
    // Ctrl+Alt+<letter>, in every lock state.
    void grab(KeySym sym) {
        const int code = XKeysymToKeycode(d_, sym);
        for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(d_, code, ControlMask | Mod1Mask | lock, DefaultRootWindow(d_), False, GrabModeAsync, GrabModeAsync);
        XSync(d_, False);
    }
    void press_ctrl_alt(KeySym sym) {
        const auto key = [&](KeySym s, bool down) { XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, s), down, 0); };
        key(XK_Control_L, true);
        key(XK_Alt_L, true);
        key(sym, true);
        key(sym, false);
        key(XK_Alt_L, false);
        key(XK_Control_L, false);
        XSync(d_, False);
    }

private:
    Display* d_;
};

TEST(X11HotkeyRegistrar, CombinationHeldByAnotherClientIsReportedAsTaken) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    OtherClient other;
    other.grab(XK_k);
    X11HotkeyRegistrar registrar;
    ASSERT_TRUE(registrar.ok());
    EXPECT_FALSE(registrar.register_hotkey(hk("Ctrl+Alt+K")));
    EXPECT_TRUE(registrar.register_hotkey(hk("Ctrl+Alt+J")));
    EXPECT_FALSE(registrar.register_hotkey(hk("Ctrl+Alt+J")));  // ours already
    registrar.unregister_hotkey(hk("Ctrl+Alt+J"));
    EXPECT_TRUE(registrar.register_hotkey(hk("Ctrl+Alt+J")));
    registrar.unregister_hotkey(hk("Ctrl+Alt+J"));
}

TEST(X11HotkeyRegistrar, PressesAndReleasesReachTheHandler) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    X11HotkeyRegistrar registrar;
    ASSERT_TRUE(registrar.ok());
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<Hotkey, HotkeyState>> seen;
    registrar.set_handler([&](const Hotkey& h, HotkeyState s) {
        std::lock_guard l(m);
        seen.emplace_back(h, s);
        cv.notify_all();
    });
    ASSERT_TRUE(registrar.register_hotkey(hk("Ctrl+Alt+Y")));
    OtherClient keyboard;
    keyboard.press_ctrl_alt(XK_y);
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(5), [&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0], std::make_pair(hk("Ctrl+Alt+Y"), HotkeyState::pressed));
    EXPECT_EQ(seen[1], std::make_pair(hk("Ctrl+Alt+Y"), HotkeyState::released));
}

// The registrar feeding the hotkeys' own press handling, as the program wires them, with
// the keyboard focus in a window of another program, where the releases go.
class HotkeyPresses {
public:
    HotkeyPresses() {
        store = settings::Store::load("/data", files, protector);
        hotkeys::HotkeysEnv env;
        env.registrar = &registrar;
        env.store = store;
        env.spawn = [](std::function<void()>) {};
        hotkeys = std::make_unique<hotkeys::Hotkeys>(std::move(env));
        registrar.set_handler([this](const Hotkey& h, HotkeyState s) {
            const auto action = hotkeys->action_for(h, s);
            std::lock_guard l(m);
            (s == HotkeyState::pressed ? presses : releases) += 1;
            if (action) actions.push_back(*action);
        });
        hotkeys->register_hotkeys();
    }
    // Waits for the releases the input made: the sign that every report of it arrived.
    bool wait_for_releases(int n) {
        return testing_x11::wait_until([&] {
            std::lock_guard l(m);
            return releases >= n;
        }, 10000);
    }

    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    std::shared_ptr<settings::Store> store;
    X11HotkeyRegistrar registrar;
    std::unique_ptr<hotkeys::Hotkeys> hotkeys;
    std::mutex m;
    int presses = 0, releases = 0;
    std::vector<std::string> actions;
};

TEST(X11HotkeyRegistrar, APressAfterAReleaseStartsItsActionAgainButAHeldKeyOnlyOnce) {
    OV_REQUIRE_DISPLAY();
    testing_x11::GtkFixture fixture({"--focus", "entry"});
    ASSERT_FALSE(fixture.window().empty());
    HotkeyPresses running;
    ASSERT_TRUE(running.registrar.ok());
    ASSERT_EQ(running.hotkeys->failed(), std::vector<std::string>{});

    // A user who presses the summon hotkey twice, half a second apart.
    testing_x11::sh("xdotool keydown ctrl+alt+q sleep 0.15 keyup q+alt+ctrl sleep 0.5 "
                    "keydown ctrl+alt+q sleep 0.15 keyup q+alt+ctrl");
    ASSERT_TRUE(running.wait_for_releases(2));
    {
        std::lock_guard l(running.m);
        EXPECT_EQ(running.actions, (std::vector<std::string>{"summon", "summon"}));
        running.actions.clear();
        running.presses = running.releases = 0;
    }

    // Held past the server's repeat delay: the repeats are no new presses.
    testing_x11::sh("xdotool keydown ctrl+alt+q sleep 1.5 keyup q+alt+ctrl");
    ASSERT_TRUE(running.wait_for_releases(1));
    std::lock_guard l(running.m);
    EXPECT_GT(running.presses, 1) << "the server sent no auto-repeat";
    EXPECT_EQ(running.actions, std::vector<std::string>{"summon"});
    // The keys never stayed with us: the focused entry took nothing and lost nothing.
    EXPECT_EQ(fixture.field("entry"), "");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
