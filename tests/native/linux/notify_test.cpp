// Notifications through the session's notification service: shown by a real daemon (dunst)
// under the application identifier with the texts as they came, and the service's error
// text when the session has none.
#include "platform/linux/desktop_services_linux.h"

#include <gio/gio.h>

#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "x11_session_support.h"

namespace orvanta::platform::linux_backend {
namespace {

bool notification_service_running() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.Notifications"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

// The notifications dunst has shown, once they are closed into its history.
nlohmann::json dunst_history() {
    testing_x11::sh("dunstctl close-all");
    return nlohmann::json::parse(testing_x11::sh("dunstctl history"), nullptr, false);
}

bool history_has(const nlohmann::json& history, const std::string& summary, const std::string& body,
                 const std::string& app) {
    if (!history.is_object() || !history.contains("data") || history["data"].empty()) return false;
    for (const auto& entry : history["data"][0]) {
        if (entry.value("summary", nlohmann::json::object()).value("data", "") == summary &&
            entry.value("body", nlohmann::json::object()).value("data", "") == body &&
            entry.value("appname", nlohmann::json::object()).value("data", "") == app)
            return true;
    }
    return false;
}

TEST(Notify, ShownByTheSessionDaemonUnderTheApplicationId) {
    OV_REQUIRE_DISPLAY();
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    // A daemon of the session (OV_SESSION_NOTIFY=1), else one of this test, ended by its PID.
    std::unique_ptr<testing_x11::Program> dunst;
    if (!notification_service_running()) {
        dunst = std::make_unique<testing_x11::Program>(std::vector<std::string>{"/usr/bin/dunst"});
        ASSERT_TRUE(testing_x11::wait_until(notification_service_running, 10000)) << "dunst did not start";
    }
    const bool ours = dunst != nullptr;
    if (!ours && testing_x11::sh("command -v dunstctl").empty()) GTEST_SKIP() << "the session's daemon is not dunst";

    LinuxDesktopServices services;
    EXPECT_EQ(services.notify("Orvanta 有新版本 0.4.0", "点击托盘菜单查看"), std::nullopt);
    EXPECT_EQ(services.notify("", ""), std::nullopt) << "empty texts are allowed";

    const auto history = dunst_history();
    EXPECT_TRUE(history_has(history, "Orvanta 有新版本 0.4.0", "点击托盘菜单查看", "com.orvanta.desktop"))
        << history.dump();
}

// In a process of its own: the notification library keeps its first connection.
TEST(Notify, WithoutAServiceAnswersItsErrorText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ov-no-bus", 1);
            LinuxDesktopServices services;
            const auto error = services.notify("title", "body");
            std::fprintf(stderr, "notify error: %s\n", error ? error->c_str() : "<none>");
            std::_Exit(error && !error->empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "notify error: .*(connect|No such file).*");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
