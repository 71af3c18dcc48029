#include "hotkeys/hotkeys.h"

#include <gtest/gtest.h>

#include "fakes/fake_clock.h"
#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "fakes/fake_registrar.h"
#include "hotkeys/grammar.h"

namespace orvanta::hotkeys {
namespace {

using platform::Hotkey;
using platform::HotkeyState;

Hotkey hk(std::string_view text) { return *parse(text); }

class HotkeysTest : public testing::Test {
protected:
    HotkeysTest() {
        store = settings::Store::load("/data", files, protector);
        HotkeysEnv env;
        env.registrar = &registrar;
        env.store = store;
        env.clock = &clock;
        env.emit_changed = [this] { ++changed_events; };
        // Retry threads are kept for the test to run when it wants.
        env.spawn = [this](std::function<void()> task) { spawned.push_back(std::move(task)); };
        hotkeys = std::make_unique<Hotkeys>(std::move(env));
    }
    void run_spawned() {
        auto tasks = std::move(spawned);
        spawned.clear();
        for (auto& t : tasks) t();
    }

    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    fakes::FakeClock clock;
    fakes::FakeRegistrar registrar;
    std::shared_ptr<settings::Store> store;
    std::unique_ptr<Hotkeys> hotkeys;
    std::vector<std::function<void()>> spawned;
    int changed_events = 0;
};

TEST_F(HotkeysTest, PassRegistersTheThreeDefaults) {
    hotkeys->register_hotkeys();
    EXPECT_EQ(registrar.registered(), (std::set<Hotkey>{hk("Ctrl+Alt+Q"), hk("Ctrl+Alt+T"), hk("Ctrl+Alt+P")}));
    EXPECT_EQ(hotkeys->bindings(), (std::vector<Binding>{{"summon", "Ctrl+Alt+Q", hk("Ctrl+Alt+Q")},
                                                         {"input", "Ctrl+Alt+T", hk("Ctrl+Alt+T")},
                                                         {"phrase", "Ctrl+Alt+P", hk("Ctrl+Alt+P")}}));
    EXPECT_TRUE(hotkeys->failed().empty());
    EXPECT_EQ(hotkeys->generation(), 1u);
    EXPECT_EQ(changed_events, 1);
    EXPECT_TRUE(spawned.empty());

    // A changed text replaces the old combination.
    store->set({{"hotkeys", {{"summon", "Alt+F9"}}}});
    hotkeys->register_hotkeys();
    EXPECT_EQ(registrar.registered(), (std::set<Hotkey>{hk("Alt+F9"), hk("Ctrl+Alt+T"), hk("Ctrl+Alt+P")}));
    EXPECT_EQ(hotkeys->generation(), 2u);
}

TEST_F(HotkeysTest, PassDuringSuspensionUnregistersAndKeepsTheRest) {
    registrar.hold_elsewhere(hk("Ctrl+Alt+P"));
    hotkeys->register_hotkeys();
    ASSERT_EQ(hotkeys->failed(), std::vector<std::string>{"Ctrl+Alt+P"});
    spawned.clear();

    hotkeys->hotkeys_suspend(true);
    EXPECT_TRUE(registrar.registered().empty());
    EXPECT_TRUE(hotkeys->bindings().empty());
    EXPECT_EQ(hotkeys->failed(), std::vector<std::string>{"Ctrl+Alt+P"});
    EXPECT_EQ(hotkeys->generation(), 1u);
    EXPECT_EQ(changed_events, 1);
    // The store's texts still show.
    EXPECT_EQ(hotkeys->hotkey_status()["keys"],
              (nlohmann::json{{"summon", "Ctrl+Alt+Q"}, {"input", "Ctrl+Alt+T"}, {"phrase", "Ctrl+Alt+P"}}));

    // A store change while suspended registers nothing.
    store->set({{"hotkeys", {{"summon", "Alt+F9"}}}});
    hotkeys->register_hotkeys();
    EXPECT_TRUE(registrar.registered().empty());

    hotkeys->hotkeys_suspend(false);
    EXPECT_EQ(registrar.registered(), (std::set<Hotkey>{hk("Alt+F9"), hk("Ctrl+Alt+T")}));
    EXPECT_EQ(hotkeys->generation(), 2u);
    EXPECT_EQ(changed_events, 2);
}

TEST_F(HotkeysTest, ClosingTheSettingsWindowEndsASuspension) {
    hotkeys->register_hotkeys();
    hotkeys->settings_window_closed();  // not suspended: nothing happens
    EXPECT_EQ(hotkeys->generation(), 1u);
    hotkeys->hotkeys_suspend(true);
    hotkeys->settings_window_closed();
    EXPECT_FALSE(hotkeys->suspended());
    EXPECT_EQ(registrar.registered().size(), 3u);
    EXPECT_EQ(hotkeys->generation(), 2u);
}

TEST_F(HotkeysTest, ASuspensionEndsWhenTheSettingsWindowIsGone) {
    bool settings_open = true;
    HotkeysEnv env;
    env.registrar = &registrar;
    env.store = store;
    env.clock = &clock;
    env.spawn = [this](std::function<void()> task) { spawned.push_back(std::move(task)); };
    env.settings_window_open = [&] { return settings_open; };
    std::vector<std::function<void()>> posted;
    env.post_to_main = [&](std::function<void()> task) { posted.push_back(std::move(task)); };
    struct Closing : util::Clock {
        fakes::FakeClock inner;
        std::function<void()> on_sleep;
        std::uint64_t now_ms() const override { return inner.now_ms(); }
        void sleep_ms(std::uint64_t ms) override { inner.sleep_ms(ms); on_sleep(); }
    } closing;
    int sleeps = 0;
    closing.on_sleep = [&] { if (++sleeps == 3) settings_open = false; };
    env.clock = &closing;
    Hotkeys watched(std::move(env));
    watched.register_hotkeys();
    watched.hotkeys_suspend(true);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_TRUE(registrar.registered().empty());
    auto watch = std::move(spawned.front());
    spawned.clear();
    watch();  // the window closes during the third check
    EXPECT_EQ(sleeps, 3);
    // The pass that ends the suspension runs on the main thread, not on the watch's.
    EXPECT_TRUE(watched.suspended());
    EXPECT_TRUE(registrar.registered().empty());
    ASSERT_EQ(posted.size(), 1u);
    posted.front()();
    posted.clear();
    EXPECT_FALSE(watched.suspended());
    EXPECT_EQ(registrar.registered().size(), 3u);

    // A watch of an earlier suspension ends quietly once a newer one started.
    settings_open = true;
    watched.hotkeys_suspend(true);
    auto old_watch = std::move(spawned.back());
    watched.hotkeys_suspend(false);
    watched.hotkeys_suspend(true);
    settings_open = false;
    sleeps = 0;
    old_watch();
    EXPECT_EQ(sleeps, 1);
    EXPECT_TRUE(watched.suspended());
}

TEST_F(HotkeysTest, RetryRegistersOnceTheOtherProgramLetsGo) {
    registrar.hold_elsewhere(hk("Ctrl+Alt+T"));
    hotkeys->register_hotkeys();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(hotkeys->hotkey_status()["failed"], nlohmann::json::array({"Ctrl+Alt+T"}));

    // Released after the third attempt: the fourth succeeds and the thread ends.
    int sleeps = 0;
    struct ReleasingClock : util::Clock {
        fakes::FakeClock inner;
        std::function<void()> on_sleep;
        std::uint64_t now_ms() const override { return inner.now_ms(); }
        void sleep_ms(std::uint64_t ms) override {
            inner.sleep_ms(ms);
            on_sleep();
        }
    } releasing;
    releasing.on_sleep = [&] {
        if (++sleeps == 4) registrar.release_elsewhere(hk("Ctrl+Alt+T"));
    };
    HotkeysEnv env;
    env.registrar = &registrar;
    env.store = store;
    env.clock = &releasing;
    env.emit_changed = [this] { ++changed_events; };
    env.spawn = [this](std::function<void()> task) { spawned.push_back(std::move(task)); };
    Hotkeys retrying(std::move(env));
    registrar.unregister_hotkey(hk("Ctrl+Alt+Q"));
    registrar.unregister_hotkey(hk("Ctrl+Alt+P"));
    retrying.register_hotkeys();
    changed_events = 0;
    const auto gen = retrying.generation();
    retrying.retry_pending_hotkeys(gen);
    EXPECT_EQ(sleeps, 4);
    EXPECT_EQ(releasing.inner.total_slept(), 4 * RETRY_INTERVAL_MS);
    EXPECT_TRUE(retrying.failed().empty());
    EXPECT_EQ(changed_events, 4);
    EXPECT_TRUE(registrar.registered().count(hk("Ctrl+Alt+T")));
}

TEST_F(HotkeysTest, RetryEndsQuietlyOnANewerGeneration) {
    registrar.hold_elsewhere(hk("Ctrl+Alt+T"));
    hotkeys->register_hotkeys();
    ASSERT_EQ(spawned.size(), 1u);
    auto old_retry = std::move(spawned.front());
    spawned.clear();
    hotkeys->register_hotkeys();  // generation 2, a new retry of its own
    changed_events = 0;
    old_retry();
    EXPECT_EQ(clock.total_slept(), RETRY_INTERVAL_MS);  // woke once, saw the newer pass
    EXPECT_EQ(changed_events, 0);
    EXPECT_EQ(hotkeys->failed(), std::vector<std::string>{"Ctrl+Alt+T"});
}

TEST_F(HotkeysTest, AComboOfAnEarlierActionIsReportedOnceAndNeverRetried) {
    // summon takes input's default text, so input's default stands for summon's combination.
    store->set({{"hotkeys", {{"summon", "Ctrl+Alt+T"}}}});
    hotkeys->register_hotkeys();
    EXPECT_EQ(hotkeys->failed(), std::vector<std::string>{"Ctrl+Alt+T"});
    EXPECT_EQ(registrar.registered(), (std::set<Hotkey>{hk("Ctrl+Alt+T"), hk("Ctrl+Alt+P")}));
    EXPECT_EQ(changed_events, 1);
    EXPECT_TRUE(spawned.empty()) << "no retry can free a combination we hold ourselves";

    // Next to a combination another program holds, only that one is retried.
    registrar.hold_elsewhere(hk("Ctrl+Alt+P"));
    hotkeys->register_hotkeys();
    ASSERT_EQ(hotkeys->failed(), (std::vector<std::string>{"Ctrl+Alt+T", "Ctrl+Alt+P"}));
    ASSERT_EQ(spawned.size(), 1u);
    registrar.release_elsewhere(hk("Ctrl+Alt+P"));
    run_spawned();
    EXPECT_EQ(clock.total_slept(), RETRY_INTERVAL_MS);
    EXPECT_EQ(hotkeys->failed(), std::vector<std::string>{"Ctrl+Alt+T"});
    EXPECT_TRUE(registrar.registered().count(hk("Ctrl+Alt+P")));
}

TEST_F(HotkeysTest, RetryAfterASuspensionDropsEveryText) {
    registrar.hold_elsewhere(hk("Ctrl+Alt+T"));
    hotkeys->register_hotkeys();
    auto retry = std::move(spawned.front());
    spawned.clear();
    hotkeys->hotkeys_suspend(true);
    changed_events = 0;
    retry();
    EXPECT_TRUE(hotkeys->failed().empty());
    EXPECT_EQ(changed_events, 1);
    EXPECT_EQ(clock.total_slept(), RETRY_INTERVAL_MS);
}

TEST_F(HotkeysTest, TryLeavesNothingRegistered) {
    hotkeys->register_hotkeys();
    registrar.hold_elsewhere(hk("Alt+F5"));
    EXPECT_TRUE(hotkeys->hotkey_try("Ctrl+Shift+K"));
    EXPECT_FALSE(registrar.registered().count(hk("Ctrl+Shift+K")));
    EXPECT_FALSE(hotkeys->hotkey_try("Ctrl+Alt+Q"));  // ours already
    EXPECT_FALSE(hotkeys->hotkey_try("Alt+F5"));      // someone else's
    EXPECT_FALSE(hotkeys->hotkey_try("Shift+K"));     // not a hotkey text
    EXPECT_EQ(hotkeys->generation(), 1u);
    EXPECT_EQ(hotkeys->hotkey_status()["defaults"],
              (nlohmann::json{{"summon", "Ctrl+Alt+Q"}, {"input", "Ctrl+Alt+T"}, {"phrase", "Ctrl+Alt+P"}}));
}

TEST_F(HotkeysTest, PressesStartTheirActionOncePerPress) {
    hotkeys->register_hotkeys();
    const auto q = hk("Ctrl+Alt+Q");
    EXPECT_EQ(hotkeys->action_for(q, HotkeyState::pressed), "summon");
    clock.advance(30);
    EXPECT_EQ(hotkeys->action_for(q, HotkeyState::pressed), std::nullopt);  // auto-repeat
    EXPECT_EQ(hotkeys->action_for(q, HotkeyState::released), std::nullopt);
    EXPECT_EQ(hotkeys->action_for(q, HotkeyState::pressed), "summon");
    // A release that never came does not block the combination for good.
    clock.advance(REPEAT_WINDOW_MS);
    EXPECT_EQ(hotkeys->action_for(q, HotkeyState::pressed), "summon");
    EXPECT_EQ(hotkeys->action_for(hk("Ctrl+Alt+P"), HotkeyState::pressed), "phrase");
    EXPECT_EQ(hotkeys->action_for(hk("Alt+F9"), HotkeyState::pressed), std::nullopt);
}

}  // namespace
}  // namespace orvanta::hotkeys
