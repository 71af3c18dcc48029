#pragma once
// One Xlib connection of the backend's own (each worker thread has its own, so no call ever
// waits for GTK's), with errors that never end the process: an X error on one of our
// connections is recorded for the thread that caused it and otherwise ignored, while
// errors on other connections (GTK's) go to the handler that was there before.
#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::platform::linux_backend {

class XDisplay {
public:
    // Opens the default display ($DISPLAY); check ok() before use.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ok() const { return display_ != nullptr; }
    Display* get() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }
    std::string atom_name(Atom a) const;

    // A window property of 32-bit items (CARDINAL, WINDOW, ATOM), as longs; empty when absent.
    std::vector<unsigned long> property32(::Window w, Atom property, Atom type) const;
    // A property as raw bytes with its type and format; absent when missing.
    struct Property {
        Atom type = 0;
        int format = 0;
        std::vector<unsigned char> bytes;  // format 32 items are packed as 32-bit values
    };
    std::optional<Property> property(::Window w, Atom property, bool remove = false) const;

private:
    Display* display_ = nullptr;
};

// Counts the X errors the calling thread caused on our connections since construction;
// XSync first so that errors of earlier requests are in.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* d);
    ~XErrorTrap();
    // Waits for the server to answer everything sent so far; true when none of it failed.
    bool ok();

private:
    Display* display_;
    unsigned previous_;
};

}  // namespace orvanta::platform::linux_backend
