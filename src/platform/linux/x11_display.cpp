#include "platform/linux/x11_display.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace orvanta::platform::linux_backend {

namespace {

std::mutex registry_mutex;
std::vector<Display*> our_displays;
XErrorHandler previous_handler = nullptr;
thread_local unsigned thread_errors = 0;

int on_x_error(Display* d, XErrorEvent* e) {
    bool ours = false;
    XErrorHandler previous = nullptr;
    {
        std::lock_guard l(registry_mutex);
        ours = std::find(our_displays.begin(), our_displays.end(), d) != our_displays.end();
        previous = previous_handler;
    }
    if (ours) {
        // A window that vanished between two requests is an everyday event for us.
        ++thread_errors;
        return 0;
    }
    return previous ? previous(d, e) : 0;
}

void register_display(Display* d) {
    std::lock_guard l(registry_mutex);
    if (our_displays.empty()) {
        XErrorHandler before = XSetErrorHandler(on_x_error);
        if (before != on_x_error) previous_handler = before;
    }
    our_displays.push_back(d);
}

void unregister_display(Display* d) {
    std::lock_guard l(registry_mutex);
    our_displays.erase(std::remove(our_displays.begin(), our_displays.end(), d), our_displays.end());
}

}  // namespace

XDisplay::XDisplay() {
    display_ = XOpenDisplay(nullptr);
    if (display_) register_display(display_);
}

XDisplay::~XDisplay() {
    if (!display_) return;
    XCloseDisplay(display_);
    unregister_display(display_);
}

std::string XDisplay::atom_name(Atom a) const {
    if (a == None) return {};
    XErrorTrap trap(display_);
    char* name = XGetAtomName(display_, a);
    if (!name) return {};
    std::string out(name);
    XFree(name);
    return out;
}

std::vector<unsigned long> XDisplay::property32(::Window w, Atom property, Atom type) const {
    std::vector<unsigned long> out;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XErrorTrap trap(display_);
    if (XGetWindowProperty(display_, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
}

std::optional<XDisplay::Property> XDisplay::property(::Window w, Atom prop, bool remove) const {
    Property out;
    long offset = 0;
    while (true) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Read in chunks of 1 MiB (the length is in 32-bit units).
        if (XGetWindowProperty(display_, w, prop, offset, 256 * 1024, False, AnyPropertyType, &actual, &format,
                               &count, &after, &data) != Success) {
            if (data) XFree(data);
            return std::nullopt;
        }
        if (actual == None) {
            if (data) XFree(data);
            return std::nullopt;
        }
        out.type = actual;
        out.format = format;
        if (data && count > 0) {
            if (format == 8) {
                out.bytes.insert(out.bytes.end(), data, data + count);
            } else if (format == 16) {
                const auto* items = reinterpret_cast<const short*>(data);
                for (unsigned long i = 0; i < count; ++i) {
                    const auto v = static_cast<std::uint16_t>(items[i]);
                    out.bytes.push_back(static_cast<unsigned char>(v & 0xFF));
                    out.bytes.push_back(static_cast<unsigned char>(v >> 8));
                }
            } else if (format == 32) {
                const auto* items = reinterpret_cast<const long*>(data);
                for (unsigned long i = 0; i < count; ++i) {
                    const auto v = static_cast<std::uint32_t>(items[i]);
                    for (int b = 0; b < 4; ++b) out.bytes.push_back(static_cast<unsigned char>((v >> (8 * b)) & 0xFF));
                }
            }
        }
        const long units = format == 0 ? 0 : static_cast<long>(count * static_cast<unsigned long>(format) / 32);
        if (data) XFree(data);
        if (after == 0 || units == 0) break;
        offset += units;
    }
    if (remove) XDeleteProperty(display_, w, prop);
    return out;
}

XErrorTrap::XErrorTrap(Display* d) : display_(d), previous_(thread_errors) {}
XErrorTrap::~XErrorTrap() = default;

bool XErrorTrap::ok() {
    XSync(display_, False);
    return thread_errors == previous_;
}

}  // namespace orvanta::platform::linux_backend
