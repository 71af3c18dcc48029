// The start-up pieces every backend shares: the configuration made on its own thread, the
// hand-over of a later start that may arrive before the shell exists, and the desktop and
// hotkey steps of the setup run with fake platform objects.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "fakes/fake_accessibility.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_files.h"
#include "fakes/fake_hooks.h"
#include "fakes/fake_protector.h"
#include "fakes/fake_registrar.h"
#include "fakes/fake_shell.h"
#include "hotkeys/hotkeys.h"
#include "main/desktop_steps.h"
#include "main/hotkey_steps.h"
#include "main/start.h"
#include "main/start_configuration.h"

namespace orvanta::main {
namespace {

using fakes::FakeShell;

// --- the configuration ---

Environment plain_environment() {
    Environment env;
    env.arguments = {"orvanta"};
    env.temp_folder = "/tmp";
    return env;
}

TEST(StartConfiguration, IsMadeOnAnotherThreadWithAnEightMebibyteStack) {
    const Environment env = plain_environment();
    fakes::FakeFiles files;
    std::size_t asked = 0;
    std::thread::id ran_on;
    const auto made = make_start_configuration(env, files, [&](std::size_t bytes, const std::function<void()>& body) {
        asked = bytes;
        std::thread thread([&] {
            ran_on = std::this_thread::get_id();
            body();
        });
        thread.join();
        return true;
    });
    EXPECT_EQ(asked, 8u * 1024u * 1024u);
    EXPECT_NE(ran_on, std::this_thread::get_id());
    ASSERT_TRUE(made.thread_started);
    ASSERT_TRUE(made.configuration) << made.configuration.error;

    // The same configuration as the one made in place: allow-list, policy and page script.
    const auto here = build_start_configuration(env, files);
    ASSERT_TRUE(here);
    const auto& config = *made.configuration.value;
    EXPECT_EQ(config.security_policy, here.value->security_policy);
    EXPECT_EQ(config.endpoints_script, here.value->endpoints_script);
    EXPECT_EQ(config.allow.size(), here.value->allow.size());
    EXPECT_NE(config.security_policy.find("'sha256-"), std::string::npos);
    EXPECT_NE(config.endpoints_script.find("OV_ENDPOINTS"), std::string::npos);
    EXPECT_TRUE(url_allowed(config.allow, "https://api.deepl.com/v2/translate"));
}

TEST(StartConfiguration, ThreadThatCannotStartRunsNothing) {
    const Environment env = plain_environment();
    fakes::FakeFiles files;
    const auto refuse = [](std::size_t, const std::function<void()>&) { return false; };
    const auto made = make_start_configuration(env, files, refuse);
    EXPECT_FALSE(made.thread_started);
    EXPECT_FALSE(made.configuration);
}

#if defined(ORVANTA_TESTING)
TEST(StartConfiguration, UnusableTestOverrideIsTheError) {
    Environment env = plain_environment();
    env.test_profile = "cfg";
    env.test_services = "/nowhere/services.json";
    fakes::FakeFiles files;
    const auto made = make_start_configuration(env, files, [](std::size_t, const std::function<void()>& body) {
        body();
        return true;
    });
    ASSERT_TRUE(made.thread_started);
    EXPECT_FALSE(made.configuration);
    EXPECT_EQ(made.configuration.error, "test services: cannot read /nowhere/services.json");
}
#endif

TEST(StartFailure, LineNamesTheProgramAndTheError) {
    EXPECT_EQ(startup_failure_line("cannot open the display"), "Orvanta 启动失败: cannot open the display\n");
}

// --- the hand-over of a later start ---

platform::InstanceMessage later_start() { return {{"orvanta", "--autostart"}, "/home/u"}; }

TEST(SecondStartRelay, HandOverBeforeTheShellWaitsForIt) {
    FakeShell shell;
    SecondStartRelay relay;
    relay.received(later_start());
    EXPECT_FALSE(shell.windows.count("settings"));

    relay.attach(shell);
    ASSERT_TRUE(shell.windows.count("settings"));
    EXPECT_TRUE(shell.windows.at("settings").visible);
}

TEST(SecondStartRelay, HandOverGoesThroughTheShellsQueue) {
    FakeShell shell;
    shell.queue_posts = true;
    SecondStartRelay relay;
    relay.attach(shell);
    relay.received(later_start());
    EXPECT_FALSE(shell.windows.count("settings")) << "ran on the guard's thread instead of the main loop";
    shell.run_posted();
    ASSERT_TRUE(shell.windows.count("settings"));

    // A second hand-over while the window is open brings it to the front.
    const int before = shell.windows.at("settings").focus_requests;
    relay.received(later_start());
    shell.run_posted();
    EXPECT_GT(shell.windows.at("settings").focus_requests, before);
}

// --- the desktop and hotkey steps inside the setup ---

class Folders : public platform::Folders {
public:
    std::optional<std::filesystem::path> config() const override { return std::filesystem::path("/home/u/.config"); }
    std::filesystem::path temp() const override { return "/tmp"; }
    std::optional<std::filesystem::path> runtime() const override { return std::nullopt; }
};

// Records the threads the steps start; runs none of them (their bodies never end).
struct Spawner {
    std::vector<std::string> started;
    std::set<std::string> refused;
    ThreadSpawner function() {
        return [this](const char* name, std::function<void()>) {
            if (refused.count(name)) return false;
            started.emplace_back(name);
            return true;
        };
    }
};

struct StepsHarness {
    FakeShell shell;
    Folders folders;
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    SharedStates states;
    Environment env = plain_environment();
    SetupPlatform platform{shell, folders, files, protector, states, env};

    Spawner spawner;
    fakes::FakeHooks* hooks = nullptr;  // owned by the parts once made
    DesktopParts parts;
    fakes::FakeRegistrar* registrar = nullptr;
    bool registrar_usable = true;

    SetupSteps steps() {
        DesktopBackend backend{[this] {
                                   DesktopPlatform made;
                                   made.desktop = std::make_unique<fakes::FakeDesktop>();
                                   made.accessibility = std::make_unique<fakes::FakeAccessibility>();
                                   made.clipboard = std::make_unique<fakes::FakeClipboard>();
                                   auto fake_hooks = std::make_unique<fakes::FakeHooks>();
                                   hooks = fake_hooks.get();
                                   made.hooks = std::move(fake_hooks);
                                   return made;
                               },
                               spawner.function()};
        SetupSteps s = desktop_steps(parts, shell, std::move(backend));
        plug_hotkey_steps(s, shell, [this] { return parts.flow; }, [this] {
            auto fake = std::make_unique<fakes::FakeRegistrar>();
            registrar = fake.get();
            return MadeRegistrar{std::move(fake), registrar_usable};
        });
        return s;
    }
};

platform::Hotkey ctrl_alt(char key) {
    return {static_cast<std::uint8_t>(platform::hotkey_modifier::ctrl | platform::hotkey_modifier::alt),
            static_cast<std::uint32_t>(key)};
}

TEST(DesktopAndHotkeySteps, SetupStartsThreadsRegistersStatesAndHotkeys) {
    StepsHarness h;
    auto result = setup(h.platform, h.steps());
    ASSERT_TRUE(result) << result.error;
    auto ctx = *result.value;

    EXPECT_EQ(h.spawner.started, (std::vector<std::string>{"ov-mouse-hook", "ov-flow"}));
    ASSERT_NE(h.parts.flow, nullptr);
    EXPECT_EQ(h.states.find<flow::Flow>(), h.parts.flow);
    ASSERT_NE(h.states.find<hotkeys::Hotkeys>(), nullptr);
    EXPECT_TRUE(h.parts.mouse_hook->is_set_up());

    // The mouse hook knows the popup's window; moves and closes reach Flow.
    EXPECT_EQ(h.parts.mouse_hook->snapshot().popup_window.value, *h.shell.native_id("popup"));
    EXPECT_TRUE(h.shell.moved_handler);
    EXPECT_TRUE(h.shell.closed_handler);

    ASSERT_NE(h.registrar, nullptr);
    EXPECT_EQ(h.registrar->registered(), (std::set<platform::Hotkey>{ctrl_alt('Q'), ctrl_alt('T'), ctrl_alt('P')}));

    // The store's reactions: new hotkeys are registered again, phraseHotkey starts the key hook.
    EXPECT_EQ(h.hooks->key_hooks_started(), 0);
    settings::apply_patch(*ctx->store, *ctx->observer,
                          {{"hotkeys", {{"summon", "Ctrl+Alt+F9"}}}, {"phraseHotkey", true}});
    const platform::Hotkey f9{ctrl_alt('Q').modifiers, platform::key_f1 + 8};
    EXPECT_EQ(h.registrar->registered(), (std::set<platform::Hotkey>{f9, ctrl_alt('T'), ctrl_alt('P')}));
    EXPECT_EQ(h.hooks->key_hooks_started(), 1);

    // The parts are made for the life of the process and hold each other (Flow's store
    // reactions hold the registrar, whose handler holds Flow); the test ends that circle.
    h.registrar->set_handler(nullptr);
}

TEST(DesktopAndHotkeySteps, FailuresEndTheSetupWithTheirMessages) {
    struct Case {
        const char* refused_thread;
        bool registrar_usable;
        const char* error;
    };
    for (const auto& c : {Case{"ov-mouse-hook", true, "spawn hook thread"},
                          Case{"ov-flow", true, "spawn flow thread"},
                          Case{"", false, "the global hotkey registrar cannot be added"}}) {
        StepsHarness h;
        h.spawner.refused.insert(c.refused_thread);
        h.registrar_usable = c.registrar_usable;
        auto result = setup(h.platform, h.steps());
        EXPECT_FALSE(result) << c.error;
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(RunProgram, FailedSetupWritesItsErrorAndStopsWithOne) {
    StepsHarness h;
    h.shell.failing_windows = {"popup"};
    struct Inline : Executor {
        void spawn(std::function<void()> task) override { task(); }
        void spawn_blocking(std::function<void()> task) override { task(); }
    } executor;
    Dispatcher dispatcher(h.states, executor);
    std::string written;
    std::optional<int> stopped;
    run_program(h.platform, dispatcher, h.steps(), [&](const std::string& text) { written += text; },
                [&](int code) { stopped = code; });
    EXPECT_EQ(written, "the window popup could not be created\n");
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(h.shell.command_handler) << "the dispatcher answers page calls";
}

}  // namespace
}  // namespace orvanta::main
