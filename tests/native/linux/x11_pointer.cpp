// Pointer motion that produces raw XInput2 motion events, for the hook tests: xdotool's
// mousemove warps the pointer, which the server reports without any raw motion.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <string>
#include <vector>

namespace orvanta::testing_x11 {

void move_pointer_with_motion(int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace orvanta::testing_x11

namespace orvanta::testing_x11 {

// A stand-in for a desktop settings daemon: owns _XSETTINGS_S0 with one string and one
// integer setting (Net/DoubleClickTime), in little-endian order. Returns a closer.
void* own_xsettings(int double_click_ms) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    std::vector<unsigned char> b = {0, 0, 0, 0, /*serial*/ 1, 0, 0, 0, /*count*/ 2, 0, 0, 0};
    auto card16 = [&](unsigned v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); };
    auto card32 = [&](unsigned v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); };
    auto name = [&](const std::string& n) {
        card16(static_cast<unsigned>(n.size()));
        b.insert(b.end(), n.begin(), n.end());
        while (b.size() % 4) b.push_back(0);
        card32(0);  // last change serial
    };
    b.push_back(1);  // a string first, to be skipped
    b.push_back(0);
    name("Net/ThemeName");
    const std::string theme = "Adwaita";
    card32(static_cast<unsigned>(theme.size()));
    b.insert(b.end(), theme.begin(), theme.end());
    while (b.size() % 4) b.push_back(0);
    b.push_back(0);  // the integer
    b.push_back(0);
    name("Net/DoubleClickTime");
    card32(static_cast<unsigned>(double_click_ms));
    const Atom settings = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(d, w, settings, settings, 8, PropModeReplace, b.data(), static_cast<int>(b.size()));
    XSetSelectionOwner(d, XInternAtom(d, "_XSETTINGS_S0", False), w, CurrentTime);
    XSync(d, False);
    return d;
}

void release_xsettings(void* handle) {
    if (handle) XCloseDisplay(static_cast<Display*>(handle));
}

}  // namespace orvanta::testing_x11

namespace orvanta::testing_x11 {

namespace {
struct ButtonGrab {
    Display* d;
    Window window;
};
}  // namespace

void* hold_button_grab(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_ButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XIGrabModifiers none{0, 0};
    if (XIGrabButton(d, XIAllMasterDevices, 1, window, None, XIGrabModeSync, XIGrabModeAsync, False, &mask, 1,
                     &none) != 0) {
        XCloseDisplay(d);
        return nullptr;
    }
    XSync(d, False);
    return new ButtonGrab{d, window};
}

void release_button_grab(void* handle) {
    auto* g = static_cast<ButtonGrab*>(handle);
    if (!g) return;
    XIGrabModifiers none{0, 0};
    XIUngrabButton(g->d, XIAllMasterDevices, 1, g->window, 1, &none);
    XSync(g->d, False);
    XCloseDisplay(g->d);
    delete g;
}

}  // namespace orvanta::testing_x11
