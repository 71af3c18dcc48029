// Pointer motion that produces raw XInput2 motion events, for the hook tests: xdotool's
// mousemove warps the pointer, which the server reports without any raw motion.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace orvanta::testing_x11 {

void move_pointer_with_motion(int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace orvanta::testing_x11
