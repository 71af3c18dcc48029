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

#include "hotkeys/grammar.h"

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

}  // namespace
}  // namespace orvanta::platform::linux_backend
