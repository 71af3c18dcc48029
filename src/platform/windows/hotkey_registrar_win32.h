#pragma once
// The global hotkey registrar on Windows: RegisterHotKey on a thread of its own (a hotkey
// belongs to the thread that registered it and arrives in its queue as WM_HOTKEY), so a
// registration never waits for the window loop. A press is reported at WM_HOTKEY; the
// release when the key is seen up again (GetAsyncKeyState, polled while a key is held).
#include <memory>

#include "platform/hotkey_registrar.h"

namespace orvanta::platform::windows_backend {

class Win32HotkeyRegistrar final : public HotkeyRegistrar {
public:
    Win32HotkeyRegistrar();
    ~Win32HotkeyRegistrar() override;
    Win32HotkeyRegistrar(const Win32HotkeyRegistrar&) = delete;
    Win32HotkeyRegistrar& operator=(const Win32HotkeyRegistrar&) = delete;

    // The registrar's thread runs.
    bool ok() const;

    bool register_hotkey(const Hotkey& hotkey) override;
    void unregister_hotkey(const Hotkey& hotkey) override;
    void set_handler(HotkeyHandler handler) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform::windows_backend
