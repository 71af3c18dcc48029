#pragma once
// The global hotkey registrar on X11: passive key grabs on the root window, on a display
// connection and an event thread of its own, so a registration never waits for the GTK
// main loop and the handler runs on that thread.
#include <memory>

#include "platform/hotkey_registrar.h"

namespace orvanta::platform::linux_backend {

class X11HotkeyRegistrar final : public HotkeyRegistrar {
public:
    X11HotkeyRegistrar();
    ~X11HotkeyRegistrar() override;
    X11HotkeyRegistrar(const X11HotkeyRegistrar&) = delete;
    X11HotkeyRegistrar& operator=(const X11HotkeyRegistrar&) = delete;

    // The display could be opened and the event thread runs.
    bool ok() const;

    bool register_hotkey(const Hotkey& hotkey) override;
    void unregister_hotkey(const Hotkey& hotkey) override;
    void set_handler(HotkeyHandler handler) override;

private:
    // Kept out of the header so that users do not get Xlib's macros.
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform::linux_backend
