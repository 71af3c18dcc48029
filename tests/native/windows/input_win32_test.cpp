// Input from the X server that wine runs on, made with xdotool: a registered hotkey is
// pressed and released, and the low-level mouse hook sees presses on a wine window and
// swallows those on a window that stands for the toolbar.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/hotkey_registrar_win32.h"
#include "platform/windows/low_level_hooks.h"
#include "edit_window.h"
#include "process_runner.h"

namespace orvanta::platform::windows_backend {
namespace {

using namespace std::chrono_literals;

// xdotool is a program of the host, which wine starts through "start /unix"; that tells
// no exit code, so the callers wait for what the input did instead.
void xdotool(const std::vector<std::wstring>& arguments) {
    std::vector<std::wstring> command{L"/wait", L"/unix", L"/usr/bin/xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    run_process("C:\\windows\\system32\\start.exe", command);
}

// Two plain windows side by side on a thread that pumps them, counting the left presses
// that reach each.
class TwoWindows {
public:
    TwoWindows() {
        thread_ = std::thread([this] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"OrvantaHookTestWindow";
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            RegisterClassW(&wc);
            toolbar_ = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"toolbar", WS_POPUP | WS_VISIBLE, 100, 100,
                                       200, 100, nullptr, nullptr, wc.hInstance, nullptr);
            other_ = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"other", WS_POPUP | WS_VISIBLE, 400, 100, 200,
                                     100, nullptr, nullptr, wc.hInstance, nullptr);
            thread_id_ = GetCurrentThreadId();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyWindow(toolbar_);
            DestroyWindow(other_);
            UnregisterClassW(wc.lpszClassName, wc.hInstance);
        });
        while (!thread_id_.load()) std::this_thread::sleep_for(5ms);
    }
    ~TwoWindows() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    static inline std::atomic<int> toolbar_presses{0};
    static inline std::atomic<int> other_presses{0};
    static inline HWND toolbar_ = nullptr;
    static inline HWND other_ = nullptr;

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_LBUTTONDOWN) (hwnd == toolbar_ ? toolbar_presses : other_presses)++;
        return DefWindowProcW(hwnd, msg, w, l);
    }
    std::atomic<DWORD> thread_id_{0};
    std::thread thread_;
};

TEST(Win32HotkeyRegistrar, RegisteredCombinationIsPressedAndReleased) {
    // Wine grabs no key on the X server: it sees keys only while one of its windows has
    // the X focus, which a click on it gives.
    TwoWindows windows;
    const int presses_before = TwoWindows::other_presses.load();
    xdotool({L"mousemove", L"500", L"150", L"click", L"1"});
    ASSERT_TRUE(wait_for([&] { return TwoWindows::other_presses.load() > presses_before; }));
    Win32HotkeyRegistrar registrar;
    ASSERT_TRUE(registrar.ok());
    std::mutex mu;
    std::vector<std::pair<Hotkey, HotkeyState>> seen;
    std::thread::id handler_thread;
    registrar.set_handler([&](const Hotkey& h, HotkeyState s) {
        std::lock_guard lock(mu);
        seen.emplace_back(h, s);
        handler_thread = std::this_thread::get_id();
    });
    const Hotkey ctrl_alt_t{hotkey_modifier::ctrl | hotkey_modifier::alt, 'T'};
    ASSERT_TRUE(registrar.register_hotkey(ctrl_alt_t));
    EXPECT_FALSE(registrar.register_hotkey(ctrl_alt_t)) << "this program holds it already";
    {
        Win32HotkeyRegistrar other;  // another holder of the desktop's hotkeys
        EXPECT_FALSE(other.register_hotkey(ctrl_alt_t));
    }

    xdotool({L"key", L"ctrl+alt+t"});
    ASSERT_TRUE(wait_for([&] {
        std::lock_guard lock(mu);
        return seen.size() >= 2;
    }));
    {
        std::lock_guard lock(mu);
        EXPECT_EQ(seen[0], std::make_pair(ctrl_alt_t, HotkeyState::pressed));
        EXPECT_EQ(seen[1], std::make_pair(ctrl_alt_t, HotkeyState::released));
        EXPECT_NE(handler_thread, std::this_thread::get_id()) << "the handler runs on the registrar's thread";
    }

    registrar.unregister_hotkey(ctrl_alt_t);
    Win32HotkeyRegistrar other;
    EXPECT_TRUE(other.register_hotkey(ctrl_alt_t)) << "released for others";
}

TEST(Win32Hooks, MouseHookSeesPressesAndSwallowsThoseOnTheToolbar) {
    TwoWindows windows;
    const Rect toolbar{100, 100, 200, 100};
    std::mutex mu;
    std::vector<MouseEvent> presses;
    Win32Hooks hooks;
    std::atomic<bool> installed{false};
    std::string error = "not run";
    std::thread hook_thread([&] {
        error = hooks.run_mouse_hook([&](const MouseEvent& e) {
            installed = true;
            if (e.kind != MouseEventKind::left_down && e.kind != MouseEventKind::left_up) return Verdict::pass;
            const bool inside = e.x >= toolbar.x && e.y >= toolbar.y && e.x < toolbar.x + toolbar.w &&
                                e.y < toolbar.y + toolbar.h;
            if (e.kind == MouseEventKind::left_down) {
                std::lock_guard lock(mu);
                presses.push_back(e);
            }
            return inside ? Verdict::swallow : Verdict::pass;
        });
    });
    // Stops the hook and waits for its thread however the test ends.
    struct Joiner {
        Win32Hooks& hooks;
        std::thread& thread;
        ~Joiner() {
            while (thread.joinable()) {
                hooks.stop_mouse_hook();
                if (thread.joinable()) thread.join();
            }
        }
    } joiner{hooks, hook_thread};
    auto presses_seen = [&] {
        std::lock_guard lock(mu);
        return presses.size();
    };
    // The hook is in place once it has seen the pointer move over a wine window (wine's
    // hook sees no input on windows of other X clients).
    ASSERT_TRUE(wait_for([&] {
        xdotool({L"mousemove", L"450", L"120", L"mousemove", L"460", L"130"});
        return installed.load();
    }));
    const int other_before = TwoWindows::other_presses.load();

    xdotool({L"mousemove", L"500", L"150", L"click", L"1"});
    ASSERT_TRUE(wait_for([&] { return TwoWindows::other_presses.load() == other_before + 1; }))
        << "a press elsewhere passes";
    xdotool({L"mousemove", L"150", L"150", L"click", L"1"});
    ASSERT_TRUE(wait_for([&] { return presses_seen() == 2; }))
        << "the hook saw the press on the toolbar: " << presses_seen() << " presses, "
        << TwoWindows::toolbar_presses.load() << " on the toolbar";
    // A press after it on the other window arrives, so the toolbar's press had its turn.
    xdotool({L"mousemove", L"500", L"150", L"click", L"1"});
    ASSERT_TRUE(wait_for([&] { return TwoWindows::other_presses.load() == other_before + 2; }));
    EXPECT_EQ(TwoWindows::toolbar_presses.load(), 0) << "the press on the toolbar was swallowed";
    {
        std::lock_guard lock(mu);
        ASSERT_EQ(presses.size(), 3u);
        EXPECT_EQ(presses[1].x, 150);
        EXPECT_EQ(presses[1].y, 150);
    }

    hooks.stop_mouse_hook();
    hook_thread.join();
    EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
