// The start-at-login entry following the setting `autostart`: the sync rules against a
// scripted registrar, the status answer, the setup's step and the store reaction.
#include <gtest/gtest.h>

#include "fakes/fake_autostart.h"
#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "fakes/fake_shell.h"
#include "main/autostart.h"
#include "main/dispatcher.h"
#include "main/environment.h"
#include "main/setup.h"
#include "settings/store_commands.h"

namespace orvanta::main {
namespace {

using nlohmann::json;
using Calls = std::vector<std::string>;

const std::filesystem::path kFolder = "/home/u/.config/com.orvanta.desktop";

struct Fixture {
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    std::shared_ptr<fakes::FakeAutostart> registrar = std::make_shared<fakes::FakeAutostart>();

    std::shared_ptr<settings::Store> store_with(const json& stored) {
        auto store = settings::Store::load(kFolder, files, protector);
        if (!stored.empty()) store->set(stored);
        return store;
    }
    Autostart managed() const { return Autostart{registrar, true}; }
    Autostart unmanaged() const { return Autostart{registrar, false}; }
};

TEST(SyncAutostart, EntryFollowsTheSetting) {
    struct Case {
        const char* name;
        json stored;
        bool entry_before;
        bool fail_is_enabled, fail_change;
        Calls calls;
        bool entry_after;
    };
    const Case cases[] = {
        {"missing setting creates the entry", json::object(), false, false, false, {"is_enabled", "enable"}, true},
        {"a value that is not a bool counts as on", {{"autostart", "no"}}, false, false, false,
         {"is_enabled", "enable"}, true},
        {"on and in force: nothing to do", {{"autostart", true}}, true, false, false, {"is_enabled"}, true},
        {"off removes the entry", {{"autostart", false}}, true, false, false, {"is_enabled", "disable"}, false},
        {"off and absent: nothing to do", {{"autostart", false}}, false, false, false, {"is_enabled"}, false},
        {"unanswered question changes nothing", {{"autostart", false}}, true, true, false, {"is_enabled"}, true},
        {"failed enable is left for next time", {{"autostart", true}}, false, false, true, {"is_enabled", "enable"},
         false},
        {"failed disable is left for next time", {{"autostart", false}}, true, false, true,
         {"is_enabled", "disable"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto store = f.store_with(c.stored);
        f.registrar->entry = c.entry_before;
        f.registrar->fail_is_enabled = c.fail_is_enabled;
        f.registrar->fail_enable = f.registrar->fail_disable = c.fail_change;

        sync_autostart(f.managed(), *store);

        EXPECT_EQ(f.registrar->calls, c.calls);
        EXPECT_EQ(f.registrar->entry, c.entry_after);
        // The setting is never rewritten to match the entry.
        EXPECT_EQ(store->get(json{{"autostart", "unset"}}), (json{{"autostart", c.stored.value("autostart", json("unset"))}}));
    }
}

TEST(AutostartStatus, RealEntryWhenManagedStoredSettingOtherwise) {
    struct Case {
        const char* name;
        bool managed;
        json stored;
        bool entry;
        bool fail_is_enabled;
        json answer;
    };
    const Case cases[] = {
        {"managed, in force", true, {{"autostart", false}}, true, false, {{"enabled", true}, {"managed", true}}},
        {"managed, removed from outside", true, {{"autostart", true}}, false, false,
         {{"enabled", false}, {"managed", true}}},
        {"managed, registrar cannot answer", true, {{"autostart", true}}, true, true,
         {{"enabled", false}, {"managed", true}}},
        {"test profile, nothing stored", false, json::object(), false, false, {{"enabled", true}, {"managed", false}}},
        {"test profile, switched off", false, {{"autostart", false}}, true, false,
         {{"enabled", false}, {"managed", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto store = f.store_with(c.stored);
        f.registrar->entry = c.entry;
        f.registrar->fail_is_enabled = c.fail_is_enabled;
        EXPECT_EQ(autostart_status(c.managed ? f.managed() : f.unmanaged(), *store), c.answer);
        if (!c.managed) {
            EXPECT_EQ(f.registrar->calls, Calls{});
        }
    }
}

TEST(AutostartStatus, ManagedExactlyWithoutTestProfile) {
    Environment env;
    env.temp_folder = "/tmp";
    EXPECT_TRUE(make_autostart(nullptr, env).managed);
    env.test_profile = "ui-test";
    EXPECT_FALSE(make_autostart(nullptr, env).managed);
    env.test_profile = "///";  // keeps no usable character: no profile
    EXPECT_TRUE(make_autostart(nullptr, env).managed);
}

class InlineExecutor : public Executor {
public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
};

class NoFolders : public platform::Folders {
public:
    std::optional<std::filesystem::path> config() const override { return "/home/u/.config"; }
    std::filesystem::path temp() const override { return "/tmp"; }
    std::optional<std::filesystem::path> runtime() const override { return std::nullopt; }
};

// The whole road: setup's step, the settings window's status command and the store reaction.
struct Program {
    fakes::FakeShell shell;
    NoFolders folders;
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    SharedStates states;
    Environment env;
    InlineExecutor executor;
    Dispatcher dispatcher{states, executor};
    std::shared_ptr<fakes::FakeAutostart> registrar = std::make_shared<fakes::FakeAutostart>();
    std::unique_ptr<SetupPlatform> platform;
    std::shared_ptr<SetupContext> ctx;

    explicit Program(std::optional<std::string> profile = std::nullopt) {
        env.arguments = {"/usr/bin/orvanta", "--autostart"};
        env.temp_folder = "/tmp";
        env.test_profile = std::move(profile);
        register_commands(dispatcher);
    }

    void start() {
        states.put(std::make_shared<Autostart>(make_autostart(registrar, env)));
        platform = std::make_unique<SetupPlatform>(SetupPlatform{shell, folders, files, protector, states, env});
        auto result = setup(*platform, SetupSteps{});
        ASSERT_TRUE(result) << result.error;
        ctx = *result.value;
    }

    // A page's store_set / store_remove, answered and announced as the commands do.
    void change(const json& patch) { ASSERT_TRUE(settings::store_set(*ctx->store, *ctx->observer, patch)); }
    void remove(const json& keys) { ASSERT_TRUE(settings::store_remove(*ctx->store, *ctx->observer, keys)); }

    json invoke(const std::string& command, json arguments = json::object()) {
        json answer = "unanswered";
        dispatcher.dispatch(platform::PageCall{"settings", command, std::move(arguments)},
                            [&](util::Result<json> r) { answer = r ? *r.value : json{{"error", r.error}}; });
        return answer;
    }
};

TEST(AutostartProgram, FirstStartCreatesTheEntrySwitchingFollowsAtOnce) {
    Program p;
    p.start();
    EXPECT_EQ(p.registrar->calls, (Calls{"is_enabled", "enable"}));
    EXPECT_EQ(p.invoke("autostart_status"), (json{{"enabled", true}, {"managed", true}}));

    p.change({{"autostart", false}});
    EXPECT_FALSE(p.registrar->entry);
    EXPECT_EQ(p.invoke("autostart_status"), (json{{"enabled", false}, {"managed", true}}));

    // Removing the setting brings back the default, on.
    p.remove({"autostart"});
    EXPECT_TRUE(p.registrar->entry);
}

TEST(AutostartProgram, SameValueAgainRestoresAnEntryRemovedFromOutside) {
    Program p;
    p.start();
    p.registrar->entry = false;  // the user deleted it in the system's list
    EXPECT_EQ(p.invoke("autostart_status"), (json{{"enabled", false}, {"managed", true}}));
    p.registrar->calls.clear();
    p.change({{"autostart", true}});
    EXPECT_EQ(p.registrar->calls, (Calls{"is_enabled", "enable"}));
    EXPECT_TRUE(p.registrar->entry);
}

TEST(AutostartProgram, TestProfileNeverTouchesTheRegistrar) {
    Program p("autostart-test");
    p.start();
    EXPECT_EQ(p.invoke("autostart_status"), (json{{"enabled", true}, {"managed", false}}));
    p.change({{"autostart", false}});
    EXPECT_EQ(p.invoke("autostart_status"), (json{{"enabled", false}, {"managed", false}}));
    EXPECT_EQ(p.registrar->calls, Calls{});
}

}  // namespace
}  // namespace orvanta::main
