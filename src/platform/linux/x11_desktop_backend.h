#pragma once
// The desktop side of the Linux backend in one piece, wired together: the X11 desktop
// (whose caret comes from AT-SPI), the AT-SPI layer (which asks for the focus of the
// foreground window's process), the XInput2 hooks (whose listener feeds the desktop's
// cursor and input clock) and the CLIPBOARD. Create it once at setup; it lives until the
// process ends.
#include <memory>

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/clipboard_x11.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/xi2_hooks.h"
#include "platform/linux/xi2_input_state.h"

namespace orvanta::platform::linux_backend {

struct DesktopBackend {
    std::shared_ptr<InputState> input;
    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<AtspiAccessibility> accessibility;
    std::unique_ptr<Xi2Hooks> hooks;
    std::unique_ptr<X11Clipboard> clipboard;
};

std::unique_ptr<DesktopBackend> make_desktop_backend();

}  // namespace orvanta::platform::linux_backend
