#include "platform/windows/notify_icon.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <map>
#include <vector>

#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {
namespace {

constexpr UINT icon_message = WM_APP + 0x10;
constexpr UINT icon_id = 1;
constexpr UINT first_command = 100;
constexpr wchar_t window_class[] = L"OrvantaNotifyIcon";

// Copies text into a fixed NOTIFYICONDATA field, cut to fit with its terminator.
template <std::size_t N>
void copy_field(wchar_t (&field)[N], const std::string& utf8) {
    const std::wstring text = to_wide(utf8);
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = L'\0';
}

}  // namespace

struct NotifyIcon::Impl {
    TraySpec spec;
    HICON icon = nullptr;
    HWND window = nullptr;
    HMENU menu = nullptr;
    UINT taskbar_created = 0;
    std::string tooltip;
    std::map<std::string, UINT> commands;  // item id -> menu command
    std::map<UINT, std::string> ids;
    std::atomic<int> added{0};

    NOTIFYICONDATAW data(UINT flags) const {
        NOTIFYICONDATAW d{};
        d.cbSize = sizeof d;
        d.hWnd = window;
        d.uID = icon_id;
        d.uFlags = flags;
        d.uCallbackMessage = icon_message;
        d.hIcon = icon;
        copy_field(d.szTip, tooltip);
        return d;
    }

    bool add() {
        NOTIFYICONDATAW d = data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
        if (!Shell_NotifyIconW(NIM_ADD, &d)) return false;
        d.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &d);
        ++added;
        return true;
    }

    void show_menu() {
        POINT at{};
        GetCursorPos(&at);
        // The menu closes when the user clicks elsewhere only if our window is in front.
        SetForegroundWindow(window);
        TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, window, nullptr);
        PostMessageW(window, WM_NULL, 0, 0);
    }

    LRESULT on_message(UINT msg, WPARAM wparam, LPARAM lparam) {
        if (msg == taskbar_created && taskbar_created != 0) {
            // A new taskbar knows no icon; one that sends this while it still shows ours
            // would refuse a second add of the same id, so the old one goes first.
            NOTIFYICONDATAW d = data(0);
            Shell_NotifyIconW(NIM_DELETE, &d);
            add();
            return 0;
        }
        if (msg == icon_message) {
            switch (LOWORD(lparam)) {
                case WM_LBUTTONUP:
                    if (spec.on_icon) spec.on_icon(TrayIconEvent::LeftRelease);
                    return 0;
                case WM_CONTEXTMENU:
                    show_menu();
                    return 0;
                default:
                    if (spec.on_icon) spec.on_icon(TrayIconEvent::Other);
                    return 0;
            }
        }
        if (msg == WM_COMMAND && HIWORD(wparam) == 0) {
            const auto it = ids.find(LOWORD(wparam));
            if (it != ids.end() && spec.on_menu) spec.on_menu(it->second);
            return 0;
        }
        return DefWindowProcW(window, msg, wparam, lparam);
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            static_cast<Impl*>(create->lpCreateParams)->window = hwnd;
        }
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        return self ? self->on_message(msg, wparam, lparam) : DefWindowProcW(hwnd, msg, wparam, lparam);
    }

    bool build_menu() {
        menu = CreatePopupMenu();
        if (!menu) return false;
        UINT next = first_command;
        for (const auto& entry : spec.menu) {
            if (entry.kind == TrayMenuEntry::Kind::Separator) {
                if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) return false;
                continue;
            }
            const UINT command = next++;
            UINT flags = MF_STRING;
            if (entry.kind == TrayMenuEntry::Kind::Check && entry.checked) flags |= MF_CHECKED;
            if (!AppendMenuW(menu, flags, command, to_wide(entry.text).c_str())) return false;
            commands[entry.id] = command;
            ids[command] = entry.id;
        }
        return true;
    }
};

NotifyIcon::NotifyIcon(TraySpec spec, void* icon) : impl_(std::make_unique<Impl>()) {
    impl_->spec = std::move(spec);
    impl_->tooltip = impl_->spec.tooltip;
    impl_->icon = static_cast<HICON>(icon);
    if (!impl_->icon) impl_->icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (!impl_->icon) impl_->icon = LoadIconW(nullptr, IDI_APPLICATION);
}

NotifyIcon::~NotifyIcon() {
    if (impl_->added > 0) {
        NOTIFYICONDATAW d = impl_->data(0);
        Shell_NotifyIconW(NIM_DELETE, &d);
    }
    if (impl_->window) DestroyWindow(impl_->window);
    if (impl_->menu) DestroyMenu(impl_->menu);
}

TrayResult NotifyIcon::create() {
    impl_->taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Impl::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = window_class;
    RegisterClassExW(&wc);  // a second icon of the process finds the class already there
    // A hidden top-level window, not a message-only one: only top-level windows hear the
    // "TaskbarCreated" broadcast.
    CreateWindowExW(WS_EX_TOOLWINDOW, window_class, L"Orvanta", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                    GetModuleHandleW(nullptr), impl_.get());
    if (!impl_->window || !impl_->build_menu()) return TrayResult::Failed;
    return impl_->add() ? TrayResult::Created : TrayResult::NoIcon;
}

void NotifyIcon::set_item_text(const std::string& id, const std::string& text) {
    const auto it = impl_->commands.find(id);
    if (it == impl_->commands.end()) return;
    const UINT checked = GetMenuState(impl_->menu, it->second, MF_BYCOMMAND) & MF_CHECKED;
    ModifyMenuW(impl_->menu, it->second, MF_BYCOMMAND | MF_STRING | checked, it->second, to_wide(text).c_str());
}

void NotifyIcon::set_item_checked(const std::string& id, bool checked) {
    const auto it = impl_->commands.find(id);
    if (it == impl_->commands.end()) return;
    CheckMenuItem(impl_->menu, it->second, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void NotifyIcon::set_tooltip(const std::string& text) {
    impl_->tooltip = text;
    if (impl_->added == 0) return;
    NOTIFYICONDATAW d = impl_->data(NIF_TIP | NIF_SHOWTIP);
    Shell_NotifyIconW(NIM_MODIFY, &d);
}

std::optional<std::string> NotifyIcon::show_balloon(const std::string& title, const std::string& body) {
    if (impl_->added == 0) return std::string("no notification area");
    NOTIFYICONDATAW d = impl_->data(NIF_INFO);
    copy_field(d.szInfoTitle, title);
    copy_field(d.szInfo, body);
    d.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
    d.hBalloonIcon = impl_->icon;
    if (!Shell_NotifyIconW(NIM_MODIFY, &d)) return std::string("the notification could not be shown");
    return std::nullopt;
}

int NotifyIcon::times_added() const {
    return impl_->added;
}

void* NotifyIcon::window() const {
    return impl_->window;
}

}  // namespace orvanta::platform::windows_backend
