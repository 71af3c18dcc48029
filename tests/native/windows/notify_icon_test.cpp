// The notification-area icon under wine's shell: added at creation, added again when the
// "TaskbarCreated" broadcast says the taskbar was made anew, and a balloon shown on it.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/windows/notify_icon.h"

namespace orvanta::platform::windows_backend {
namespace {

using namespace std::chrono_literals;

// The icon lives on a thread of its own that pumps messages, while the test thread reads it
// through an atomic pointer and sends it window messages. The expected count of additions goes
// from 1 after creation to 2 after the direct message and 3 after the broadcast.
TEST(NotifyIcon, AddedAndAddedAgainWhenTheTaskbarIsCreated) {
    std::atomic<NotifyIcon*> icon{nullptr};
    std::atomic<int> result{-1};
    std::atomic<DWORD> thread_id{0};
    std::thread ui([&] {
        TraySpec spec;
        spec.tooltip = "Orvanta";
        spec.menu = {{TrayMenuEntry::Kind::Check, "toggle", "划词工具栏", true},
                     {TrayMenuEntry::Kind::Item, "settings", "设置", false},
                     {TrayMenuEntry::Kind::Separator, "", "", false},
                     {TrayMenuEntry::Kind::Item, "quit", "退出", false}};
        NotifyIcon tray(spec);
        result = static_cast<int>(tray.create());
        MSG msg;
        // Makes sure the thread has a message queue before its id is published, since
        // PostThreadMessageW fails for a thread without one.
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        thread_id = GetCurrentThreadId();
        // Stored last: the test thread waits for this pointer, so result and thread_id are already
        // set once it is not null.
        icon = &tray;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        icon = nullptr;
    });
    while (!icon.load()) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(result.load(), static_cast<int>(TrayResult::Created));
    EXPECT_EQ(icon.load()->times_added(), 1);

    // What Explorer broadcasts to every top-level window when it starts again.
    const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(static_cast<HWND>(icon.load()->window()), taskbar_created, 0, 0, SMTO_BLOCK, 10000, &answer);
    SendMessageTimeoutW(HWND_BROADCAST, taskbar_created, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
    // The count is polled for up to 10 seconds, so a slow delivery does not fail the test at once.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (icon.load()->times_added() < 3 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(icon.load()->times_added(), 3) << "once directly and once by the broadcast";

    EXPECT_EQ(icon.load()->show_balloon("Orvanta 0.4.0", "新版本可用"), std::nullopt);

    // WM_QUIT makes GetMessageW return 0, so the tray is destroyed on the thread that created it,
    // and the join keeps the captured locals alive until then.
    PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
    ui.join();
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
