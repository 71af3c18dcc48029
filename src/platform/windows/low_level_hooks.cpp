#include "platform/windows/low_level_hooks.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {
namespace {

// The handlers of the hooks now installed. Set before the hook is installed and cleared
// after it is removed, on the hook's own thread, which is the only caller of its procedure.
MouseHandler* active_mouse = nullptr;
KeyHandler* active_key = nullptr;

MouseEventKind mouse_kind(WPARAM message) {
    switch (message) {
        case WM_MOUSEMOVE: return MouseEventKind::move;
        case WM_LBUTTONDOWN: return MouseEventKind::left_down;
        case WM_LBUTTONUP: return MouseEventKind::left_up;
        case WM_RBUTTONDOWN: return MouseEventKind::right_down;
        case WM_RBUTTONUP: return MouseEventKind::right_up;
        case WM_MBUTTONDOWN: return MouseEventKind::middle_down;
        case WM_MBUTTONUP: return MouseEventKind::middle_up;
        case WM_MOUSEWHEEL: return MouseEventKind::wheel;
        case WM_MOUSEHWHEEL: return MouseEventKind::wheel_horizontal;
        default: return MouseEventKind::other;
    }
}

LRESULT CALLBACK mouse_proc(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && active_mouse) {
        const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
        const MouseEvent event{mouse_kind(message), info->pt.x, info->pt.y, static_cast<std::uint32_t>(info->time)};
        if ((*active_mouse)(event) == Verdict::swallow) return 1;
    }
    return CallNextHookEx(nullptr, code, message, data);
}

// The modifiers as the keyboard hook saw them go down and up: inside a low-level hook the
// asynchronous key state lags behind the event being judged.
Modifiers tracked_modifiers;

void track_modifier(DWORD vk, bool down) {
    switch (vk) {
        case VK_LSHIFT: case VK_RSHIFT: case VK_SHIFT: tracked_modifiers.shift = down; break;
        case VK_LCONTROL: case VK_RCONTROL: case VK_CONTROL: tracked_modifiers.control = down; break;
        case VK_LMENU: case VK_RMENU: case VK_MENU: tracked_modifiers.alt = down; break;
        case VK_LWIN: tracked_modifiers.left_super = down; break;
        case VK_RWIN: tracked_modifiers.right_super = down; break;
        default: break;
    }
}

// The key at the position of the US layout's ";" (scan code 0x27) is reported as that key
// whatever the active layout makes it type.
DWORD reported_key(const KBDLLHOOKSTRUCT& info) {
    constexpr DWORD semicolon_scan = 0x27;
    if (info.scanCode == semicolon_scan && !(info.flags & LLKHF_EXTENDED)) return key_semicolon;
    return info.vkCode;
}

LRESULT CALLBACK key_proc(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION) {
        const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        const Modifiers before = tracked_modifiers;
        track_modifier(info->vkCode, down);
        if (down && active_key) {
            const KeyEvent event{reported_key(*info), static_cast<std::uint32_t>(info->time), before};
            if ((*active_key)(event) == Verdict::swallow) return 1;
        }
    }
    return CallNextHookEx(nullptr, code, message, data);
}

class Win32KeyHookSession final : public KeyHookSession {
public:
    explicit Win32KeyHookSession(KeyHandler handler) : handler_(std::move(handler)) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            set_status(KeyHookStatus::failed);
        }
    }
    ~Win32KeyHookSession() override { stop(); }

    KeyHookStatus status() const override {
        std::lock_guard lock(mu_);
        return status_;
    }
    KeyHookStatus wait_started() override {
        std::unique_lock lock(mu_);
        changed_.wait(lock, [this] { return status_ != KeyHookStatus::starting; });
        return status_;
    }
    void stop() override {
        if (!thread_.joinable()) return;
        wait_started();
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
        set_status(KeyHookStatus::stopped);
    }

private:
    void set_status(KeyHookStatus s) {
        {
            std::lock_guard lock(mu_);
            status_ = s;
        }
        changed_.notify_all();
    }
    void run() {
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        thread_id_ = GetCurrentThreadId();
        active_key = &handler_;
        tracked_modifiers = Modifiers{};
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, key_proc, GetModuleHandleW(nullptr), 0);
        if (!hook) {
            active_key = nullptr;
            set_status(KeyHookStatus::failed);
            return;
        }
        set_status(KeyHookStatus::installed);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        UnhookWindowsHookEx(hook);
        active_key = nullptr;
    }

    KeyHandler handler_;
    mutable std::mutex mu_;
    std::condition_variable changed_;
    KeyHookStatus status_ = KeyHookStatus::starting;
    DWORD thread_id_ = 0;
    std::thread thread_;
};

}  // namespace

Win32Hooks::~Win32Hooks() {
    stop_mouse_hook();
}

std::string Win32Hooks::run_mouse_hook(MouseHandler handler) {
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    active_mouse = &handler;
    HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, mouse_proc, GetModuleHandleW(nullptr), 0);
    if (!hook) {
        active_mouse = nullptr;
        return system_error_text(GetLastError());
    }
    mouse_thread_.store(GetCurrentThreadId());
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    UnhookWindowsHookEx(hook);
    active_mouse = nullptr;
    mouse_thread_.store(0);
    return {};
}

void Win32Hooks::stop_mouse_hook() {
    if (const DWORD thread = mouse_thread_.load()) PostThreadMessageW(thread, WM_QUIT, 0, 0);
}

void Win32Hooks::set_swallow_areas(std::optional<Rect>, std::optional<Rect>) {}

std::unique_ptr<KeyHookSession> Win32Hooks::start_key_hook(KeyHandler handler) {
    return std::make_unique<Win32KeyHookSession>(std::move(handler));
}

std::string system_error_text(unsigned long code) {
    LocalMemory<wchar_t> text;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(text.out()), 0, nullptr);
    if (length == 0 || !text.get()) return "error " + std::to_string(code);
    std::wstring message(text.get(), length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return from_wide(message);
}

}  // namespace orvanta::platform::windows_backend
