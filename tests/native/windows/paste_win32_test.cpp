// The clipboard sequences on the real backend: a paste into a classic Edit control of a
// window on its own thread, with SendInput's Ctrl+V, around a snapshot of the user's
// clipboard that comes back (with the private marks) afterwards; and a copy of the Edit's
// selection that leaves the user's clipboard as it was.
#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "edit_window.h"
#include "flow/clipboard_ops.h"
#include "platform/windows/clipboard_win32.h"
#include "platform/windows/uia_accessibility.h"
#include "platform/windows/win32_desktop.h"
#include "util/clock.h"

namespace orvanta::platform::windows_backend {
namespace {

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

TEST(ClipboardSequences, PasteIntoAnEditControlPutsTheUsersClipboardBack) {
    EditWindow window;
    ASSERT_TRUE(window.focused()) << "the Edit never got the focus";
    Win32Clipboard clipboard;
    Win32Desktop desktop;
    const UserClipboard user;
    user.put(clipboard);

    UiaAccessibility accessibility;
    flow::ClipboardOps ops(clipboard, desktop, accessibility, util::steady_clock());
    EXPECT_EQ(ops.paste_text("译文 ✓ pasted"), flow::PasteResult::ok);
    EXPECT_TRUE(wait_for([&] { return window.text() == "译文 ✓ pasted"; })) << window.text();
    user.expect_back(clipboard);
}

TEST(ClipboardSequences, CopyOfTheSelectionLeavesTheUsersClipboard) {
    EditWindow window;
    ASSERT_TRUE(window.focused());
    SetWindowTextW(window.edit(), L"  选中的文字  ");
    SendMessageW(window.edit(), EM_SETSEL, 0, -1);
    Win32Clipboard clipboard;
    Win32Desktop desktop;
    const UserClipboard user;
    user.put(clipboard);

    UiaAccessibility accessibility;
    flow::ClipboardOps ops(clipboard, desktop, accessibility, util::steady_clock());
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
