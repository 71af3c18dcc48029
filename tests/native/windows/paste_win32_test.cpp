// The clipboard sequences on the real backend: a paste into a classic Edit control of a
// window on its own thread, with SendInput's Ctrl+V, around a snapshot of the user's
// clipboard that comes back (with the private marks) afterwards; and a copy of the Edit's
// selection that leaves the user's clipboard as it was.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "flow/clipboard_ops.h"
#include "platform/windows/clipboard_win32.h"
#include "platform/windows/wide.h"
#include "platform/windows/win32_desktop.h"
#include "util/clock.h"

namespace orvanta::platform::windows_backend {
namespace {

using namespace std::chrono_literals;

// A top-level window holding one Edit control, on a thread that pumps its messages.
class EditWindow {
public:
    EditWindow() {
        thread_ = std::thread([this] {
            HWND top = CreateWindowExW(0, L"STATIC", L"Orvanta paste test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                       100, 400, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10,
                                        10, 360, 30, top, nullptr, GetModuleHandleW(nullptr), nullptr);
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
    HWND top() const { return top_; }
    HWND edit() const { return edit_; }
    std::string text() const {
        wchar_t buffer[512] = {};
        const int n = GetWindowTextW(edit_, buffer, 512);
        return from_wide(std::wstring_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
    }
    // Waits (at most 10 s) until the condition holds; answers whether it did.
    template <typename F>
    static bool wait_for(F condition) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return condition();
    }

private:
    std::mutex mu_;
    std::condition_variable ready_;
    HWND top_ = nullptr;
    HWND edit_ = nullptr;
    DWORD thread_id_ = 0;
    std::thread thread_;
};

struct UserClipboard {
    UINT custom = RegisterClipboardFormatW(L"Orvanta Test User Format");
    Bytes custom_bytes{9, 8, 7, 6};

    void put(Win32Clipboard& clipboard) const {
        auto session = clipboard.open(ClipboardAccess::write);
        ASSERT_TRUE(session);
        session->clear();
        session->put_text("the user's own text");
        session->put(custom, custom_bytes);
    }
    // The user's formats are back, and the restore marked them private.
    void expect_back(Win32Clipboard& clipboard) const {
        auto session = clipboard.open(ClipboardAccess::read);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->read_text(), "the user's own text");
        const auto custom_back = session->read(custom);
        ASSERT_TRUE(custom_back);
        EXPECT_TRUE(std::equal(custom_bytes.begin(), custom_bytes.end(), custom_back->begin()));
        const auto formats = session->formats();
        for (const wchar_t* name : private_mark_names) {
            const UINT mark = RegisterClipboardFormatW(name);
            EXPECT_TRUE(std::any_of(formats.begin(), formats.end(), [mark](auto f) { return f.id == mark; }));
        }
    }
};

bool focused(const EditWindow& window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetForegroundWindow() == window.top() &&
           GetGUIThreadInfo(GetWindowThreadProcessId(window.top(), nullptr), &info) &&
           info.hwndFocus == window.edit();
}

TEST(ClipboardSequences, PasteIntoAnEditControlPutsTheUsersClipboardBack) {
    EditWindow window;
    ASSERT_TRUE(EditWindow::wait_for([&] { return focused(window); })) << "the Edit never got the focus";
    Win32Clipboard clipboard;
    Win32Desktop desktop;
    const UserClipboard user;
    user.put(clipboard);

    flow::ClipboardOps ops(clipboard, desktop, util::steady_clock());
    EXPECT_EQ(ops.paste_text("译文 ✓ pasted"), flow::PasteResult::ok);
    EXPECT_TRUE(EditWindow::wait_for([&] { return window.text() == "译文 ✓ pasted"; })) << window.text();
    user.expect_back(clipboard);
}

TEST(ClipboardSequences, CopyOfTheSelectionLeavesTheUsersClipboard) {
    EditWindow window;
    ASSERT_TRUE(EditWindow::wait_for([&] { return focused(window); }));
    SetWindowTextW(window.edit(), L"  选中的文字  ");
    SendMessageW(window.edit(), EM_SETSEL, 0, -1);
    Win32Clipboard clipboard;
    Win32Desktop desktop;
    const UserClipboard user;
    user.put(clipboard);

    flow::ClipboardOps ops(clipboard, desktop, util::steady_clock());
    EXPECT_EQ(ops.copy_selection(), "选中的文字");
    user.expect_back(clipboard);
}

TEST(Win32Desktop, KnowsItsOwnWindowAndItsClass) {
    EditWindow window;
    Win32Desktop desktop;
    const auto facts = desktop.window_facts(WindowId{reinterpret_cast<std::uintptr_t>(window.top())});
    EXPECT_TRUE(facts.own_process);
    EXPECT_EQ(facts.class_name, "Static");
    EXPECT_NE(facts.image_path.find("windows_tests.exe"), std::string::npos) << facts.image_path;
    ASSERT_TRUE(facts.rect);
    EXPECT_EQ(facts.rect->w, 400);
    EXPECT_EQ(desktop.window_facts(WindowId{}).class_name, "");
    const auto monitor = desktop.monitor_at(10, 10);
    EXPECT_GT(monitor.width, 0);
    EXPECT_GT(monitor.height, 0);
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
