#include "flow/window_info.h"

#include <gtest/gtest.h>

#include "fakes/fake_desktop.h"

namespace orvanta::flow {
namespace {

using fakes::FakeDesktop;
using platform::FocusedControl;
using platform::WindowFacts;

TEST(WindowInfo, NullWindowIsTheEmptyDescriptionWithoutAsking) {
    FakeDesktop desktop;
    desktop.set_user_state(platform::UserState::busy);
    const WindowInfo info = window_info(desktop, WindowId{});
    EXPECT_TRUE(info.exe.empty());
    EXPECT_EQ(info.rect, Rect{});
    EXPECT_FALSE(info.window);
    EXPECT_FALSE(info.caret);
    EXPECT_FALSE(info.busy || info.console || info.own);
    EXPECT_EQ(desktop.facts_queries(), 0);
}

TEST(WindowInfo, DescribesTheWindowFromItsFacts) {
    FakeDesktop desktop;
    WindowFacts facts;
    facts.class_name = "CASCADIA_HOSTING_WINDOW_CLASS";
    facts.image_path = "C:\\Program Files\\App\\Chat.exe";
    facts.rect = Rect{10, 20, 300, 400};
    facts.caret = Rect{50, 60, 0, 18};
    facts.own_process = true;
    desktop.add_window(WindowId{7}, facts);
    desktop.set_user_state(platform::UserState::presentation);

    const WindowInfo info = window_info(desktop, WindowId{7});
    EXPECT_EQ(info.exe, "Chat.exe");
    EXPECT_EQ(info.rect, (Rect{10, 20, 300, 400}));
    EXPECT_EQ(info.window, WindowId{7});
    EXPECT_EQ(info.caret, (Rect{50, 60, 1, 18}));
    EXPECT_TRUE(info.console);
    EXPECT_TRUE(info.own);
    EXPECT_TRUE(info.busy);
}

TEST(WindowInfo, UnreadableFactsGiveNeutralValues) {
    FakeDesktop desktop;
    desktop.add_window(WindowId{3}, WindowFacts{});
    const WindowInfo info = window_info(desktop, WindowId{3});
    EXPECT_EQ(info.window, WindowId{3});
    EXPECT_TRUE(info.exe.empty());
    EXPECT_EQ(info.rect, Rect{});
    EXPECT_FALSE(info.caret || info.busy || info.console || info.own);
}

TEST(WindowInfo, ConsoleClassesAreExactAndTerminalsCount) {
    EXPECT_TRUE(is_console_class("ConsoleWindowClass"));
    EXPECT_FALSE(is_console_class("consolewindowclass"));
    EXPECT_FALSE(is_console_class("ConsoleWindowClass2"));
    FakeDesktop desktop;
    WindowFacts xterm;
    xterm.class_name = "XTerm";
    xterm.terminal = true;
    desktop.add_window(WindowId{1}, xterm);
    EXPECT_TRUE(window_info(desktop, WindowId{1}).console);
}

TEST(ExeName, LastComponentWithControlCharactersReplaced) {
    struct Case {
        std::string path, expected;
    };
    const Case cases[] = {
        {"C:\\Program Files\\App\\Chat.exe", "Chat.exe"},
        {"/usr/bin/mousepad", "mousepad"},
        {"C:\\dir/mixed\\name.exe", "name.exe"},
        {"C:\\ends\\", ""},
        {"plain.exe", "plain.exe"},
        {"/tmp/evil\nname\x7f", "evil\uFFFDname\uFFFD"},
        {"/tmp/c1\u0085x", "c1\uFFFDx"},
        {"/opt/微信/weixin", "weixin"},
    };
    for (const auto& c : cases) EXPECT_EQ(exe_name_from_path(c.path), c.expected) << c.path;
}

TEST(Caret, NarrowOrFlatCaretsBecomeOnePixel) {
    EXPECT_EQ(fix_caret(Rect{1, 2, 0, 0}), (Rect{1, 2, 1, 1}));
    EXPECT_EQ(fix_caret(Rect{1, 2, -5, 1}), (Rect{1, 2, 1, 1}));
    EXPECT_EQ(fix_caret(Rect{1, 2, 2, 18}), (Rect{1, 2, 2, 18}));
}

TEST(FocusedControl, EditableAndPasswordClassRules) {
    struct Case {
        std::string cls;
        std::uint32_t style;
        bool editable, password;
    };
    const Case cases[] = {
        {"edit", 0, true, false},
        {"Edit", ES_PASSWORD_STYLE, true, true},
        {"EDIT", ES_PASSWORD_STYLE | ES_READONLY_STYLE, false, true},
        {"RichEdit20W", 0, true, false},
        {"RICHEDIT50W", ES_PASSWORD_STYLE, true, false},  // rich edits are never password boxes
        {"WindowsForms10.EDIT.app.0.1", 0, true, false},
        {"Edit", ES_READONLY_STYLE, false, false},
        {"EDITOR", 0, false, false},
        {"Static", 0, false, false},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        desktop.set_focused_control(FocusedControl{c.cls, c.style});
        EXPECT_EQ(focused_is_editable_class(desktop), c.editable) << c.cls;
        EXPECT_EQ(focused_is_password_edit(desktop), c.password) << c.cls;
    }
    FakeDesktop none;
    EXPECT_FALSE(focused_is_editable_class(none));
    EXPECT_FALSE(focused_is_password_edit(none));
}

TEST(MonitorWorkArea, ScaleFromDpiWithFallback) {
    FakeDesktop desktop;
    desktop.add_monitor({Rect{0, 0, 1920, 1080}, {0, 0, 1920, 1040, 144.0}});
    desktop.add_monitor({Rect{1920, 0, 1280, 800}, {1920, 0, 1280, 770, std::nullopt}});
    const WorkArea a = monitor_work_area(desktop, 100, 100);
    EXPECT_EQ(a.height, 1040);
    EXPECT_DOUBLE_EQ(a.scale, 1.5);
    const WorkArea b = monitor_work_area(desktop, 2000, 10);
    EXPECT_EQ(b.left, 1920);
    EXPECT_DOUBLE_EQ(b.scale, 1.0);
}

TEST(CursorPos, UnreadableCursorIsOrigin) {
    FakeDesktop desktop;
    EXPECT_EQ(cursor_pos(desktop), (Point{0, 0}));
    desktop.set_cursor(Point{5, -3});
    EXPECT_EQ(cursor_pos(desktop), (Point{5, -3}));
}

}  // namespace
}  // namespace orvanta::flow
