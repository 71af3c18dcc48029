#include "platform/linux/x11_desktop_backend.h"

namespace orvanta::platform::linux_backend {

std::unique_ptr<DesktopBackend> make_desktop_backend() {
    auto b = std::make_unique<DesktopBackend>();
    DesktopBackend* raw = b.get();
    b->input = std::make_shared<InputState>();
    b->accessibility = std::make_unique<AtspiAccessibility>(
        [raw] { return raw->desktop ? raw->desktop->window_pid(raw->desktop->foreground_window()) : 0u; });
    b->desktop = std::make_unique<X11Desktop>(b->input, [raw](std::uint32_t pid) {
        return raw->accessibility ? raw->accessibility->focused_caret(pid) : std::nullopt;
    });
    b->hooks = std::make_unique<Xi2Hooks>(b->input);
    b->clipboard = std::make_unique<X11Clipboard>();
    return b;
}

}  // namespace orvanta::platform::linux_backend
