// app_info and notify as the pages call them through the command table.
#include <filesystem>

#include <gtest/gtest.h>

#include "fakes/fake_desktop_services.h"
#include "main/app_info.h"
#include "main/dispatcher.h"
#include "main/endpoints.h"
#include "main/open_site.h"

namespace orvanta::main {
namespace {

using nlohmann::json;

class InlineExecutor : public Executor {
public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
};

struct Commands {
    SharedStates states;
    InlineExecutor executor;
    Dispatcher dispatcher{states, executor};
    std::shared_ptr<fakes::FakeDesktopServices> services = std::make_shared<fakes::FakeDesktopServices>();

    Commands() {
        register_commands(dispatcher);
        states.put<platform::DesktopServices>(services);
        states.put(std::make_shared<EndpointTable>(public_endpoints()));
    }

    util::Result<json> invoke(const std::string& window, const std::string& command, json arguments) {
        util::Result<json> answer = util::Result<json>::fail("unanswered");
        dispatcher.dispatch(platform::PageCall{window, command, std::move(arguments)},
                            [&](util::Result<json> r) { answer = std::move(r); });
        return answer;
    }
};

TEST(AppInfo, SameVersionInEveryWindow) {
    Commands c;
    for (const char* window : {"toolbar", "popup", "phrases", "settings"}) {
        auto answer = c.invoke(window, "app_info", json::object());
        ASSERT_TRUE(answer) << window;
        EXPECT_EQ(*answer.value, (json{{"version", "0.3.0"}, {"os", os_name()}, {"permissions", json::array()}}));
    }
#ifdef _WIN32
    EXPECT_EQ(os_name(), "windows");
#else
    EXPECT_EQ(os_name(), "linux");
#endif
}

TEST(Notify, PassesTextsAsTheyComeAndAnswersTheServiceError) {
    Commands c;
    auto shown = c.invoke("toolbar", "notify", {{"title", ""}, {"body", "<b>0.4.0</b> & more"}});
    ASSERT_TRUE(shown) << shown.error;
    EXPECT_EQ(*shown.value, nullptr);
    EXPECT_EQ(c.services->notifications,
              (std::vector<std::pair<std::string, std::string>>{{"", "<b>0.4.0</b> & more"}}));

    c.services->notify_error = "The name org.freedesktop.Notifications was not provided by any .service files";
    auto failed = c.invoke("toolbar", "notify", {{"title", "t"}, {"body", "b"}});
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error, *c.services->notify_error);

    // A missing body is the dispatcher's refusal; nothing reaches the service.
    c.services->notify_error.reset();
    EXPECT_FALSE(c.invoke("toolbar", "notify", {{"title", "t"}}));
    EXPECT_EQ(c.services->notifications.size(), 1u);
}

TEST(SiteCommands, OpenSiteAndSaveDownloadThroughTheTable) {
    Commands c;
    auto opened = c.invoke("settings", "open_site", {{"page", "terms.html"}});
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(c.services->opened, std::vector<std::string>{site_page_url(public_endpoints(), "terms.html")});
    EXPECT_EQ(c.invoke("settings", "open_site", {{"page", "Terms.html"}}).error, "bad page");

    auto saved = c.invoke("settings", "save_download", {{"name", "a:b.json"}, {"content", "{}"}});
    ASSERT_TRUE(saved) << saved.error;
    EXPECT_EQ(*saved.value, json((std::filesystem::path("/home/user/Downloads") / "a_b.json").string()));
}

}  // namespace
}  // namespace orvanta::main
