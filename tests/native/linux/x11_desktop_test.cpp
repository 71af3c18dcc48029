// The X11 desktop against real windows in the virtual session: the GTK fixture (also posing
// as a chat application), the cursor, the monitor and the modifier keys.
#include "platform/linux/x11_desktop.h"

#include <gtest/gtest.h>

#include "flow/inspection.h"
#include "flow/window_info.h"
#include "x11_session_support.h"

namespace orvanta::platform::linux_backend {
namespace {

using namespace orvanta::testing_x11;

TEST(X11Desktop, DescribesTheForegroundFixture) {
    OV_REQUIRE_DISPLAY();
    X11Desktop desktop(std::make_shared<InputState>());
    ASSERT_TRUE(desktop.ok());
    GtkFixture fixture({"--class", "OvFixture", "--name", "ov_fixture"});
    ASSERT_FALSE(fixture.window().empty());
    const WindowId expected{std::stoull(fixture.window())};
    // Activation goes through the window manager and takes effect asynchronously, so the
    // foreground window is polled instead of read once.
    ASSERT_TRUE(wait_until([&] { return desktop.foreground_window() == expected; }));

    const flow::WindowInfo info = flow::window_info(desktop, expected);
    EXPECT_EQ(info.exe, "ov_fixture");
    EXPECT_FALSE(info.own);
    EXPECT_FALSE(info.console);
    EXPECT_FALSE(info.busy);
    const Geometry g = geometry(fixture.window());
    // `geometry` gives the client area while `info.rect` may include a frame, so the test asks for
    // a corner no further right or down and a size no smaller.
    EXPECT_LE(info.rect.x, g.x);
    EXPECT_LE(info.rect.y, g.y);
    EXPECT_GE(info.rect.w, g.w);
    EXPECT_GE(info.rect.h, g.h);
    // The class follows `--class` and the exe above follows `--name`; the two spellings differ so
    // that a mix-up would show.
    EXPECT_EQ(desktop.window_facts(expected).class_name, "OvFixture");
    EXPECT_EQ(desktop.window_at(g.x + g.w / 2, g.y + g.h / 2), expected);
    EXPECT_EQ(desktop.window_pid(expected), static_cast<std::uint32_t>(fixture.pid()));
}

TEST(X11Desktop, AFixtureNamedLikeAChatAppIsThatChatApp) {
    OV_REQUIRE_DISPLAY();
    X11Desktop desktop(std::make_shared<InputState>());
    GtkFixture fixture({"--class", "WeChat", "--name", "wechat", "--title", "WeChat"});
    const WindowId w{std::stoull(fixture.window())};
    const flow::WindowInfo info = flow::window_info(desktop, w);
    // The bare name "wechat" comes back with ".exe" appended, the form `is_chat_app` is given
    // here.
    EXPECT_EQ(info.exe, "wechat.exe");
    EXPECT_TRUE(flow::is_chat_app(info.exe));
}

TEST(X11Desktop, CursorMonitorAndModifiers) {
    OV_REQUIRE_DISPLAY();
    X11Desktop desktop(std::make_shared<InputState>());
    sh("xdotool mousemove 321 234");
    EXPECT_EQ(desktop.cursor_pos(), (Point{321, 234}));

    // The point (10, 10) picks the monitor. Panels may take part of it, so the size is only
    // bounded by the screen's.
    const flow::WorkArea area = flow::monitor_work_area(desktop, 10, 10);
    const Geometry screen = screen_geometry();
    ASSERT_GT(screen.w, 0);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_GT(area.width, 0);
    EXPECT_GT(area.height, 0);
    EXPECT_LE(area.width, screen.w);
    EXPECT_LE(area.height, screen.h);
    EXPECT_GT(area.scale, 0.0);

    EXPECT_FALSE(desktop.modifiers_down().any());
    // The key stays down after xdotool exits. The check that follows is an EXPECT, so a failure
    // still reaches the keyup and no later test inherits a held Ctrl.
    sh("xdotool keydown ctrl");
    EXPECT_TRUE(desktop.modifiers_down().control);
    sh("xdotool keyup ctrl");
    EXPECT_FALSE(desktop.modifiers_down().any());
}

TEST(X11Desktop, DoubleClickTimeFromTheDesktopSettings) {
    OV_REQUIRE_DISPLAY();
    // With no settings owner the constant is the fallback. Each reading uses a newly built
    // desktop, so neither depends on an earlier one noticing the change.
    EXPECT_EQ(X11Desktop(std::make_shared<InputState>()).double_click_time(), X11Desktop::DOUBLE_CLICK_MS);
    void* daemon = own_xsettings(275);
    EXPECT_EQ(X11Desktop(std::make_shared<InputState>()).double_click_time(), 275u);
    // Closing the daemon's connection destroys its window and frees the selection, so later tests
    // find no owner.
    release_xsettings(daemon);
}

TEST(X11Desktop, NullAndVanishedWindowsGiveNeutralFacts) {
    OV_REQUIRE_DISPLAY();
    X11Desktop desktop(std::make_shared<InputState>());
    const WindowFacts none = desktop.window_facts(WindowId{});
    EXPECT_TRUE(none.class_name.empty());
    // X resource ids keep their top three bits zero, so 0x7ffffff0 can't name a live window. The
    // lookup must survive the server's error, as Xlib's default handler would end the process.
    const WindowFacts gone = desktop.window_facts(WindowId{0x7ffffff0});
    EXPECT_TRUE(gone.class_name.empty());
    EXPECT_FALSE(gone.rect);
    EXPECT_FALSE(gone.own_process);
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
