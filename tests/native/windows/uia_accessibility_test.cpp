// The UI Automation probe where wine can show it: without a client every question answers
// its neutral value, a client that never comes back costs a question no more than the
// deadline, and a classic Edit with ES_PASSWORD is a password field without any client.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/windows/uia_accessibility.h"

namespace orvanta::platform::windows_backend {
namespace {

using namespace std::chrono_literals;

void expect_neutral(UiaAccessibility& accessibility) {
    EXPECT_FALSE(accessibility.has_client());
    EXPECT_FALSE(accessibility.focused_facts());
    EXPECT_FALSE(accessibility.focused_selection());
    EXPECT_FALSE(accessibility.focused_is_password());
}

TEST(UiaAccessibility, WithoutAClientEveryQuestionIsNeutral) {
    int made = 0;
    UiaAccessibility accessibility(1000ms, [&made]() -> uia::IUIAutomation* {
        ++made;
        return nullptr;  // as when CoCreateInstance fails
    });
    expect_neutral(accessibility);
    expect_neutral(accessibility);
    EXPECT_EQ(made, 1) << "a worker that could not make its client does not try again";
}

TEST(UiaAccessibility, TheSystemsClientOrNoneWithoutHanging) {
    // Wine 8 registers no CUIAutomation: there the real maker answers null. On Windows it
    // makes a client; either way the questions come back.
    UiaAccessibility accessibility;
    const bool client = accessibility.has_client();
    if (!client) expect_neutral(accessibility);
    else (void)accessibility.focused_facts();
}

// A client maker that blocks until released, standing for a provider that hangs.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mu_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(UiaAccessibility, AHungClientGivesNeutralAnswersAfterTheDeadline) {
    auto gate = std::make_shared<Gate>();
    {
        UiaAccessibility accessibility(50ms, [gate]() -> uia::IUIAutomation* {
            gate->wait();
            return nullptr;
        });
        expect_neutral(accessibility);
    }
    // The owner is gone while its worker still waits; the worker ends once released.
    gate->open();
}

// A top-level window with one Edit control of the given style, focused, on a pumping thread.
class FocusedEdit {
public:
    explicit FocusedEdit(DWORD style) {
        thread_ = std::thread([this, style] {
            HWND top = CreateWindowExW(0, L"STATIC", L"Orvanta accessibility test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       100, 100, 400, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            HWND edit = CreateWindowExW(0, L"EDIT", L"secret", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 360,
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
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyWindow(top);
        });
        std::unique_lock lock(mu_);
        ready_.wait(lock, [this] { return thread_id_ != 0; });
    }
    ~FocusedEdit() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    // The edit has the focus of the foreground window (waits at most 10 s).
    bool focused() const {
        const auto end = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            const HWND foreground = GetForegroundWindow();
            if (foreground == top_ && GetGUIThreadInfo(thread_id_, &info) && info.hwndFocus == edit_) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(10ms);
        }
    }

private:
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable ready_;
    HWND top_ = nullptr;
    HWND edit_ = nullptr;
    DWORD thread_id_ = 0;
};

TEST(UiaAccessibility, AClassicPasswordEditIsAPasswordFieldWithoutAClient) {
    UiaAccessibility accessibility(1000ms, []() -> uia::IUIAutomation* { return nullptr; });
    {
        FocusedEdit password(ES_PASSWORD);
        ASSERT_TRUE(password.focused());
        EXPECT_TRUE(accessibility.focused_is_password());
    }
    {
        FocusedEdit plain(ES_AUTOHSCROLL);
        ASSERT_TRUE(plain.focused());
        EXPECT_FALSE(accessibility.focused_is_password()) << "a plain Edit is no password field";
    }
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
