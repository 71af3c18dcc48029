#pragma once
// Test windows of the Windows backend's suites: a wait on a condition polled every 10 ms
// (the suites wait for what input did, never for fixed pauses), and a top-level window
// holding one Edit control on a thread of its own that pumps its messages.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {

// Waits (at most 10 s) until the condition holds; answers whether it did.
template <typename F>
bool wait_for(F condition) {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

class EditWindow {
public:
    // `style` adds to the Edit's child, visible and border styles.
    explicit EditWindow(DWORD style = ES_AUTOHSCROLL, const wchar_t* text = L"") {
        thread_ = std::thread([this, style, text] {
            HWND top = CreateWindowExW(0, L"STATIC", L"Orvanta test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                       400, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            HWND edit = CreateWindowExW(0, L"EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 360,
                                        30, top, nullptr, GetModuleHandleW(nullptr), nullptr);
            SetForegroundWindow(top);
            SetFocus(edit);
            {
                std::lock_guard lock(mu_);
                top_ = top;
                edit_ = edit;
                thread_id_ = GetCurrentThreadId();
            }
            ready_.notify_all();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            DestroyWindow(top);
        });
        std::unique_lock lock(mu_);
        ready_.wait(lock, [this] { return thread_id_ != 0; });
    }
    ~EditWindow() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    EditWindow(const EditWindow&) = delete;
    EditWindow& operator=(const EditWindow&) = delete;

    HWND top() const { return top_; }
    HWND edit() const { return edit_; }
    std::string text() const {
        wchar_t buffer[512] = {};
        const int n = GetWindowTextW(edit_, buffer, 512);
        return from_wide(std::wstring_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
    }
    // The Edit has the focus of the foreground window (waits at most 10 s).
    bool focused() const {
        return wait_for([this] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetForegroundWindow() == top_ && GetGUIThreadInfo(thread_id_, &info) && info.hwndFocus == edit_;
        });
    }

private:
    std::mutex mu_;
    std::condition_variable ready_;
    HWND top_ = nullptr;
    HWND edit_ = nullptr;
    DWORD thread_id_ = 0;
    std::thread thread_;
};

}  // namespace orvanta::platform::windows_backend
