#include "platform/windows/single_instance_win32.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include "platform/windows/handles.h"
#include "platform/windows/low_level_hooks.h"

namespace orvanta::platform::windows_backend {
namespace {

// WM_COPYDATA's dwData of a hand-over, so a stray copy-data message is never taken for one.
constexpr ULONG_PTR handover_tag = 0x4F56494E;  // "OVIN"
constexpr UINT handover_timeout_ms = 10000;

}  // namespace

struct Win32SingleInstance::Impl {
    std::wstring mutex_name;
    std::wstring class_name;
    Handle mutex;
    HWND window = nullptr;
    ATOM window_class = 0;
    std::function<void(InstanceMessage)> on_second;
    std::string failure;

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_COPYDATA && self) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            if (!data || data->dwData != handover_tag) return FALSE;
            auto message = decode_instance_message(
                std::string_view(static_cast<const char*>(data->lpData), data->cbData));
            if (!message) return FALSE;
            // Answered first, so the later start can end while the settings window opens.
            ReplyMessage(TRUE);
            if (self->on_second) self->on_second(std::move(*message));
            return TRUE;
        }
        (void)wparam;
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }

    bool create_window() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = class_name.c_str();
        window_class = RegisterClassExW(&wc);
        if (!window_class) return false;
        window = CreateWindowExW(0, class_name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), this);
        return window != nullptr;
    }

    InstanceRole hand_over(const InstanceMessage& mine) {
        HWND running = FindWindowExW(HWND_MESSAGE, nullptr, class_name.c_str(), nullptr);
        if (!running) return InstanceRole::Alone;
        DWORD pid = 0;
        GetWindowThreadProcessId(running, &pid);
        // The running instance brings its settings window to the front: let it.
        if (pid) AllowSetForegroundWindow(pid);
        const std::string bytes = encode_instance_message(mine);
        COPYDATASTRUCT data{handover_tag, static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
        DWORD_PTR answer = 0;
        const LRESULT sent = SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                                 SMTO_ABORTIFHUNG | SMTO_BLOCK, handover_timeout_ms, &answer);
        return sent && answer == TRUE ? InstanceRole::HandedOver : InstanceRole::Alone;
    }
};

Win32SingleInstance::Win32SingleInstance(std::wstring name) : impl_(std::make_unique<Impl>()) {
    impl_->mutex_name = L"Local\\" + name + L".instance";
    impl_->class_name = name + L".instance";
}

Win32SingleInstance::~Win32SingleInstance() {
    if (impl_->window) DestroyWindow(impl_->window);
    if (impl_->window_class) UnregisterClassW(impl_->class_name.c_str(), GetModuleHandleW(nullptr));
}

InstanceRole Win32SingleInstance::acquire(const InstanceMessage& mine, std::function<void(InstanceMessage)> on_second) {
    SetLastError(ERROR_SUCCESS);
    impl_->mutex = Handle(CreateMutexW(nullptr, FALSE, impl_->mutex_name.c_str()));
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (!impl_->mutex) return InstanceRole::Alone;
    if (existed) {
        impl_->mutex.reset();
        return impl_->hand_over(mine);
    }
    impl_->on_second = std::move(on_second);
    // A guard that later starts cannot reach would only make them run on alone beside us.
    if (!impl_->create_window()) {
        impl_->failure = "cannot create the single-instance window: " + system_error_text(GetLastError());
        impl_->mutex.reset();
        return InstanceRole::Failed;
    }
    return InstanceRole::First;
}

const std::string& Win32SingleInstance::failure() const {
    return impl_->failure;
}

std::string encode_instance_message(const InstanceMessage& message) {
    return nlohmann::json{{"args", message.args}, {"cwd", message.cwd}}.dump(-1, ' ', false,
                                                                           nlohmann::json::error_handler_t::replace);
}

std::optional<InstanceMessage> decode_instance_message(std::string_view bytes) {
    const auto value = nlohmann::json::parse(bytes, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    const auto args = value.find("args");
    const auto cwd = value.find("cwd");
    if (args == value.end() || !args->is_array() || cwd == value.end() || !cwd->is_string()) return std::nullopt;
    InstanceMessage out;
    for (const auto& a : *args) {
        if (!a.is_string()) return std::nullopt;
        out.args.push_back(a.get<std::string>());
    }
    out.cwd = cwd->get<std::string>();
    return out;
}

}  // namespace orvanta::platform::windows_backend
