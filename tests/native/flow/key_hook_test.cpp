#include "flow/key_hook.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_accessibility.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_files.h"
#include "fakes/fake_hooks.h"
#include "fakes/fake_protector.h"
#include "flow/inspection.h"
#include "flow/window_info.h"
#include "settings/store.h"

namespace orvanta::flow {
namespace {

using platform::KeyEvent;
using platform::KeyHookStatus;
using platform::Modifiers;
using platform::Verdict;

constexpr std::uint32_t SEMI = platform::key_semicolon;
constexpr std::uint32_t KEY_A = 65;

class KeyHookTest : public ::testing::Test {
protected:
    void turn_on() { state.update(true, channel, [this] { ++gate_calls; return gate_answer; }); }
    Verdict key(std::uint32_t vk, std::uint32_t at, Modifiers m = {}) { return hooks.feed_key(KeyEvent{vk, at, m}); }
    int triggers() {
        int n = 0;
        while (auto m = channel->try_receive()) n += m->kind == HookKind::PhraseTrigger;
        return n;
    }

    fakes::FakeHooks hooks;
    KeyHookState state{hooks};
    HookSender channel = std::make_shared<HookChannel>();
    bool gate_answer = true;
    int gate_calls = 0;
};

TEST_F(KeyHookTest, SecondSemicolonWithinTheWindowTriggers) {
    turn_on();
    EXPECT_EQ(key(SEMI, 1000), Verdict::pass);  // the first always reaches the application
    EXPECT_EQ(key(SEMI, 1500), Verdict::swallow);
    EXPECT_EQ(triggers(), 1);
    // After a trigger the next ";" arms anew.
    EXPECT_EQ(key(SEMI, 1600), Verdict::pass);
    EXPECT_TRUE(state.armed());
}

TEST_F(KeyHookTest, TimingModifiersAndOtherKeys) {
    struct Step {
        std::uint32_t vk;
        std::uint32_t at;
        Modifiers mods;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool triggers;
    };
    const Modifiers shift{true, false, false, false, false};
    const Modifiers ctrl{false, true, false, false, false};
    const Modifiers alt{false, false, true, false, false};
    const Modifiers lsuper{false, false, false, true, false};
    const Modifiers rsuper{false, false, false, false, true};
    const std::vector<Case> cases = {
        {"exactly 500 ms", {{SEMI, 1000, {}}, {SEMI, 1500, {}}}, true},
        {"501 ms re-arms", {{SEMI, 1000, {}}, {SEMI, 1501, {}}}, false},
        {"501 ms, then a third within 500", {{SEMI, 1000, {}}, {SEMI, 1501, {}}, {SEMI, 1900, {}}}, true},
        {"a letter between disarms", {{SEMI, 1000, {}}, {KEY_A, 1100, {}}, {SEMI, 1200, {}}}, false},
        {"shift on the second", {{SEMI, 1000, {}}, {SEMI, 1100, shift}}, false},
        {"shift on the first", {{SEMI, 1000, shift}, {SEMI, 1100, {}}}, false},
        {"ctrl", {{SEMI, 1000, {}}, {SEMI, 1100, ctrl}}, false},
        {"alt", {{SEMI, 1000, {}}, {SEMI, 1100, alt}}, false},
        {"left super", {{SEMI, 1000, {}}, {SEMI, 1100, lsuper}}, false},
        {"right super", {{SEMI, 1000, {}}, {SEMI, 1100, rsuper}}, false},
        {"auto-repeat counts as a press", {{SEMI, 1000, {}}, {SEMI, 1033, {}}}, true},
        {"across the tick wrap", {{SEMI, 0xFFFFFF00u, {}}, {SEMI, 0x00000010u, {}}}, true},
    };
    for (const auto& c : cases) {
        fakes::FakeHooks h;
        KeyHookState s(h);
        auto ch = std::make_shared<HookChannel>();
        s.update(true, ch, [] { return true; });
        Verdict last = Verdict::pass;
        for (const auto& st : c.steps) last = h.feed_key(KeyEvent{st.vk, st.at, st.mods});
        int n = 0;
        while (auto m = ch->try_receive()) ++n;
        EXPECT_EQ(n, c.triggers ? 1 : 0) << c.name;
        EXPECT_EQ(last, c.triggers ? Verdict::swallow : Verdict::pass) << c.name;
    }
}

TEST_F(KeyHookTest, RefusedGatePassesBothAndDisarms) {
    gate_answer = false;
    turn_on();
    EXPECT_EQ(key(SEMI, 1000), Verdict::pass);
    EXPECT_EQ(key(SEMI, 1100), Verdict::pass);
    EXPECT_EQ(gate_calls, 1);
    EXPECT_EQ(triggers(), 0);
    EXPECT_FALSE(state.armed());
    EXPECT_EQ(key(SEMI, 1200), Verdict::pass);  // arms again
    EXPECT_TRUE(state.armed());
}

TEST_F(KeyHookTest, OffInstallsNothingAndStopsTheHook) {
    state.update(false, channel, {});
    EXPECT_EQ(hooks.key_hooks_started(), 0);
    EXPECT_EQ(state.status(), KeyHookStatus::stopped);
    turn_on();
    EXPECT_EQ(state.status(), KeyHookStatus::installed);
    state.update(false, channel, {});
    EXPECT_EQ(hooks.live_key_hooks(), 0);
    key(SEMI, 1000);
    EXPECT_EQ(key(SEMI, 1100), Verdict::pass);
    EXPECT_EQ(gate_calls, 0);
}

TEST_F(KeyHookTest, QuickOffAndOnLeavesExactlyOneLiveHook) {
    turn_on();
    turn_on();  // already running: nothing changes
    EXPECT_EQ(hooks.key_hooks_started(), 1);
    for (int i = 0; i < 5; ++i) {
        state.update(false, channel, {});
        turn_on();
    }
    EXPECT_EQ(hooks.live_key_hooks(), 1);
    key(SEMI, 1000);
    EXPECT_EQ(key(SEMI, 1100), Verdict::swallow);
    EXPECT_EQ(triggers(), 1);
}

TEST_F(KeyHookTest, StaleHookProcedurePasses) {
    turn_on();
    // A procedure of an earlier session (its hook not yet removed) must not act.
    turn_on();
    EXPECT_EQ(state.key_hook_proc(0, KeyEvent{SEMI, 1000, {}}), Verdict::pass);
    EXPECT_FALSE(state.armed());
    state.update(false, channel, {});
    turn_on();
    EXPECT_EQ(state.key_hook_proc(1, KeyEvent{SEMI, 1000, {}}), Verdict::pass);
    EXPECT_EQ(state.key_hook_proc(1, KeyEvent{SEMI, 1100, {}}), Verdict::pass);
    EXPECT_EQ(gate_calls, 0);
}

TEST_F(KeyHookTest, FailedInstallIsReportedAndRetriedOnTheNextOn) {
    hooks.fail_key_installs(true);
    turn_on();
    EXPECT_EQ(state.status(), KeyHookStatus::failed);
    hooks.fail_key_installs(false);
    turn_on();
    EXPECT_EQ(state.status(), KeyHookStatus::installed);
    EXPECT_EQ(hooks.live_key_hooks(), 1);
}

TEST(UpdateKeyHook, FollowsThePhraseHotkeySetting) {
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    auto store = settings::Store::load("/data", files, protector);
    fakes::FakeHooks hooks;
    KeyHookState state(hooks);
    auto ch = std::make_shared<HookChannel>();
    update_key_hook(state, *store, ch, [] { return true; });
    EXPECT_EQ(hooks.key_hooks_started(), 0);
    store->set({{"phraseHotkey", true}});
    update_key_hook(state, *store, ch, [] { return true; });
    EXPECT_EQ(hooks.live_key_hooks(), 1);
    store->set({{"phraseHotkey", false}});
    update_key_hook(state, *store, ch, [] { return true; });
    EXPECT_EQ(hooks.live_key_hooks(), 0);
}

struct GateScene {
    GateScene() {
        facts.image_path = "C:\\Apps\\notepad.exe";
        facts.class_name = "Notepad";
    }
    bool allowed(std::string_view list = DEFAULT_BLOCK_APPS) {
        desktop.add_window(WindowId{9}, facts);
        desktop.bring_to_front(WindowId{9});
        return phrase_trigger_allowed(desktop, accessibility, list);
    }
    fakes::FakeDesktop desktop;
    fakes::FakeAccessibility accessibility;
    platform::WindowFacts facts;
};

TEST(PhraseGate, AllowsAnOrdinaryApplicationAndRefusesTheRest) {
    EXPECT_TRUE(GateScene().allowed());
    struct Case {
        const char* name;
        std::function<void(GateScene&)> setup;
        std::string list = std::string(DEFAULT_BLOCK_APPS);
    };
    const std::vector<Case> cases = {
        {"own window", [](GateScene& g) { g.facts.own_process = true; }},
        {"console", [](GateScene& g) { g.facts.class_name = "ConsoleWindowClass"; }},
        {"terminal", [](GateScene& g) { g.facts.terminal = true; }},
        {"full screen", [](GateScene& g) { g.desktop.set_user_state(platform::UserState::full_screen); }},
        {"blocked", [](GateScene&) {}, "x.exe\nNOTEPAD.EXE"},
        // Password fields: with every other road into a field, in password_refusal_test.
    };
    for (const auto& c : cases) {
        GateScene g;
        c.setup(g);
        EXPECT_FALSE(g.allowed(c.list)) << c.name;
    }
}

TEST(PhraseGate, BoundGateReadsTheStoreList) {
    GateScene g;
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    std::shared_ptr<settings::Store> store = settings::Store::load("/data", files, protector);
    g.desktop.add_window(WindowId{9}, g.facts);
    g.desktop.bring_to_front(WindowId{9});
    const PhraseGate gate = make_phrase_gate(g.desktop, g.accessibility, store);
    EXPECT_TRUE(gate());
    store->set({{"blockApps", "notepad.exe"}});
    EXPECT_FALSE(gate());
}

}  // namespace
}  // namespace orvanta::flow
