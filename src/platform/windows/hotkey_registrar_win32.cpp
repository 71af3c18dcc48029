#include "platform/windows/hotkey_registrar_win32.h"

#include <windows.h>

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace orvanta::platform::windows_backend {
namespace {

// Thread messages of the registrar's own queue.
constexpr UINT msg_register = WM_APP + 1;
constexpr UINT msg_unregister = WM_APP + 2;
constexpr UINT release_poll_ms = 15;

UINT win32_modifiers(std::uint8_t modifiers) {
    UINT out = MOD_NOREPEAT;  // one press per press, not one per auto-repeat
    if (modifiers & hotkey_modifier::ctrl) out |= MOD_CONTROL;
    if (modifiers & hotkey_modifier::alt) out |= MOD_ALT;
    if (modifiers & hotkey_modifier::shift) out |= MOD_SHIFT;
    if (modifiers & hotkey_modifier::super) out |= MOD_WIN;
    return out;
}

struct Request {
    Hotkey hotkey;
    std::promise<bool> done;
};

}  // namespace

struct Win32HotkeyRegistrar::Impl {
    std::thread thread;
    DWORD thread_id = 0;
    bool running = false;

    std::mutex handler_mu;
    HotkeyHandler handler;

    // Registrar thread only.
    std::map<Hotkey, int> ids;
    std::map<int, Hotkey> by_id;
    int next_id = 1;
    std::optional<Hotkey> held;  // the hotkey whose release is awaited
    UINT_PTR poll_timer = 0;
    // The hotkeys belong to this window of the registrar's thread. Wine's X11 driver grabs
    // a hotkey only for a thread that has a window, and Windows does not mind.
    HWND window = nullptr;

    void call(const Hotkey& hotkey, HotkeyState state) {
        HotkeyHandler h;
        {
            std::lock_guard lock(handler_mu);
            h = handler;
        }
        if (h) h(hotkey, state);
    }

    bool do_register(const Hotkey& hotkey) {
        if (ids.count(hotkey)) return false;  // this program holds it already
        const int id = next_id++;
        if (!RegisterHotKey(window, id, win32_modifiers(hotkey.modifiers), hotkey.key)) return false;
        ids[hotkey] = id;
        by_id[id] = hotkey;
        return true;
    }

    void do_unregister(const Hotkey& hotkey) {
        const auto it = ids.find(hotkey);
        if (it == ids.end()) return;
        UnregisterHotKey(window, it->second);
        by_id.erase(it->second);
        ids.erase(it);
    }

    void release_if_up() {
        if (!held) return;
        if (GetAsyncKeyState(static_cast<int>(held->key)) & 0x8000) return;
        const Hotkey released = *held;
        held.reset();
        KillTimer(window, poll_timer);
        poll_timer = 0;
        call(released, HotkeyState::released);
    }

    void run(std::promise<DWORD>& started) {
        MSG msg;
        // Makes the thread's message queue before anyone posts to it.
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        window = CreateWindowExW(0, L"STATIC", L"Orvanta hotkeys", 0, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        started.set_value(GetCurrentThreadId());
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == msg_register || msg.message == msg_unregister) {
                auto* request = reinterpret_cast<Request*>(msg.lParam);
                if (msg.message == msg_register) {
                    request->done.set_value(do_register(request->hotkey));
                } else {
                    do_unregister(request->hotkey);
                    request->done.set_value(true);
                }
            } else if (msg.message == WM_HOTKEY) {
                const auto it = by_id.find(static_cast<int>(msg.wParam));
                if (it == by_id.end()) continue;
                if (held) {
                    const Hotkey previous = *held;  // another hotkey before this one's release
                    held.reset();
                    call(previous, HotkeyState::released);
                }
                held = it->second;
                call(it->second, HotkeyState::pressed);
                if (!poll_timer) poll_timer = SetTimer(window, 1, release_poll_ms, nullptr);
            } else if (msg.message == WM_TIMER) {
                release_if_up();
            } else {
                DispatchMessageW(&msg);
            }
        }
        for (const auto& [id, hotkey] : by_id) UnregisterHotKey(window, id);
        if (window) DestroyWindow(window);
    }

    // Runs a request on the registrar's thread and waits for its answer.
    bool ask(UINT message, const Hotkey& hotkey) {
        if (!running || std::this_thread::get_id() == thread.get_id()) return false;
        Request request{hotkey, {}};
        auto answer = request.done.get_future();
        if (!PostThreadMessageW(thread_id, message, 0, reinterpret_cast<LPARAM>(&request))) return false;
        return answer.get();
    }
};

Win32HotkeyRegistrar::Win32HotkeyRegistrar() : impl_(std::make_unique<Impl>()) {
    std::promise<DWORD> started;
    auto id = started.get_future();
    try {
        impl_->thread = std::thread([this, &started] { impl_->run(started); });
    } catch (const std::system_error&) {
        return;
    }
    impl_->thread_id = id.get();
    impl_->running = true;
}

Win32HotkeyRegistrar::~Win32HotkeyRegistrar() {
    if (!impl_->running) return;
    PostThreadMessageW(impl_->thread_id, WM_QUIT, 0, 0);
    impl_->thread.join();
}

bool Win32HotkeyRegistrar::ok() const {
    return impl_->running;
}

bool Win32HotkeyRegistrar::register_hotkey(const Hotkey& hotkey) {
    return impl_->ask(msg_register, hotkey);
}

void Win32HotkeyRegistrar::unregister_hotkey(const Hotkey& hotkey) {
    impl_->ask(msg_unregister, hotkey);
}

void Win32HotkeyRegistrar::set_handler(HotkeyHandler handler) {
    std::lock_guard lock(impl_->handler_mu);
    impl_->handler = std::move(handler);
}

}  // namespace orvanta::platform::windows_backend
