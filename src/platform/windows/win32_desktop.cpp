#include "platform/windows/win32_desktop.h"

#include <windows.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {
namespace {

HWND hwnd_of(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.value));
}

WindowId id_of(HWND window) {
    return WindowId{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window))};
}

bool gui_thread_info(HWND window, GUITHREADINFO& info) {
    info = GUITHREADINFO{};
    info.cbSize = sizeof info;
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return thread != 0 && GetGUIThreadInfo(thread, &info);
}

std::string process_image(DWORD pid) {
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    wchar_t buffer[1024];
    DWORD size = 1024;
    if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &size)) return {};
    return from_wide(std::wstring_view(buffer, size));
}

WORD vk_of(ChordKey key) {
    switch (key) {
        case ChordKey::a: return 'A';
        case ChordKey::c: return 'C';
        case ChordKey::v: return 'V';
        case ChordKey::z: return 'Z';
    }
    return 0;
}

INPUT key_input(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

bool down(int vk) {
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

}  // namespace

std::string window_class_name(void* window) {
    wchar_t buffer[128] = {};
    const int length = GetClassNameW(static_cast<HWND>(window), buffer, 128);
    if (length <= 0) return {};
    return from_wide(std::wstring_view(buffer, static_cast<std::size_t>(length)));
}

WindowId Win32Desktop::foreground_window() {
    return id_of(GetForegroundWindow());
}

WindowId Win32Desktop::window_at(std::int32_t x, std::int32_t y) {
    HWND hit = WindowFromPoint(POINT{x, y});
    if (!hit) return {};
    HWND root = GetAncestor(hit, GA_ROOT);
    if (!root || root == GetDesktopWindow() || root == GetShellWindow()) return {};
    return id_of(root);
}

WindowFacts Win32Desktop::window_facts(WindowId window) {
    WindowFacts facts;
    if (!window) return facts;
    HWND hwnd = hwnd_of(window);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    facts.own_process = pid == GetCurrentProcessId();
    facts.class_name = window_class_name(hwnd);
    if (pid) facts.image_path = process_image(pid);
    RECT r{};
    if (GetWindowRect(hwnd, &r)) facts.rect = Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    GUITHREADINFO info;
    if (gui_thread_info(hwnd, info) && info.hwndCaret) {
        POINT corner{info.rcCaret.left, info.rcCaret.top};
        ClientToScreen(info.hwndCaret, &corner);
        const LONG w = info.rcCaret.right - info.rcCaret.left;
        const LONG h = info.rcCaret.bottom - info.rcCaret.top;
        facts.caret = Rect{corner.x, corner.y, w < 2 ? 1 : w, h < 2 ? 1 : h};
    }
    return facts;
}

UserState Win32Desktop::user_state() {
    QUERY_USER_NOTIFICATION_STATE state{};
    if (FAILED(SHQueryUserNotificationState(&state))) return UserState::normal;
    switch (state) {
        case QUNS_BUSY: return UserState::busy;
        case QUNS_RUNNING_D3D_FULL_SCREEN: return UserState::full_screen;
        case QUNS_PRESENTATION_MODE: return UserState::presentation;
        default: return UserState::normal;
    }
}

std::optional<FocusedControl> Win32Desktop::focused_control() {
    HWND foreground = GetForegroundWindow();
    if (!foreground) return std::nullopt;
    GUITHREADINFO info;
    if (!gui_thread_info(foreground, info) || !info.hwndFocus) return std::nullopt;
    return FocusedControl{window_class_name(info.hwndFocus),
                          static_cast<std::uint32_t>(GetWindowLongPtrW(info.hwndFocus, GWL_STYLE))};
}

std::optional<Point> Win32Desktop::cursor_pos() {
    POINT p{};
    if (!GetCursorPos(&p)) return std::nullopt;
    return Point{p.x, p.y};
}

bool Win32Desktop::cursor_is_ibeam() {
    // The shared system cursor: loading it again is a lookup, not an allocation.
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info)) return false;
    HCURSOR ibeam = LoadCursorW(nullptr, IDC_IBEAM);
    return ibeam && info.hCursor == ibeam;
}

MonitorFacts Win32Desktop::monitor_at(std::int32_t x, std::int32_t y) {
    HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    MonitorFacts facts;
    facts.left = info.rcWork.left;
    facts.top = info.rcWork.top;
    facts.width = info.rcWork.right - info.rcWork.left;
    facts.height = info.rcWork.bottom - info.rcWork.top;
    UINT dpi_x = 96;
    UINT dpi_y = 96;
    if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) facts.dpi = dpi_x;
    return facts;
}

std::uint32_t Win32Desktop::last_input_tick() {
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    if (!GetLastInputInfo(&info)) return 0;
    return info.dwTime;
}

std::uint32_t Win32Desktop::double_click_time() {
    return GetDoubleClickTime();
}

Modifiers Win32Desktop::modifiers_down() {
    return Modifiers{down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU), down(VK_LWIN), down(VK_RWIN)};
}

void Win32Desktop::send_ctrl_chord(ChordKey key) {
    const WORD vk = vk_of(key);
    INPUT inputs[4] = {key_input(VK_CONTROL, false), key_input(vk, false), key_input(vk, true),
                       key_input(VK_CONTROL, true)};
    SendInput(4, inputs, sizeof(INPUT));
}

void Win32Desktop::send_key_tap(TapKey key) {
    const WORD vk = key == TapKey::backspace ? VK_BACK : 0;
    INPUT inputs[2] = {key_input(vk, false), key_input(vk, true)};
    SendInput(2, inputs, sizeof(INPUT));
}

bool Win32Desktop::set_foreground(WindowId window) {
    return window && SetForegroundWindow(hwnd_of(window));
}

void Win32Desktop::hide_window(WindowId window) {
    if (window) ShowWindow(hwnd_of(window), SW_HIDE);
}

void Win32Desktop::move_window_async(WindowId window, std::int32_t x, std::int32_t y) {
    if (!window) return;
    SetWindowPos(hwnd_of(window), nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_ASYNCWINDOWPOS);
}

}  // namespace orvanta::platform::windows_backend
