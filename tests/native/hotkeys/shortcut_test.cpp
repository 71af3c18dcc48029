#include "hotkeys/shortcut.h"

#include <gtest/gtest.h>

#include "../flow/flow_fixture.h"
#include "fakes/fake_registrar.h"
#include "hotkeys/grammar.h"

namespace orvanta::hotkeys {
namespace {

class ShortcutTest : public flow::testing_support::FlowFixture {
public:
    ShortcutTest() {
        HotkeysEnv env;
        env.registrar = &registrar;
        env.store = store;
        env.clock = &clock;
        env.spawn = [](std::function<void()>) {};
        hotkeys = std::make_shared<Hotkeys>(std::move(env));
        hotkeys->register_hotkeys();
    }
    void press(std::string_view text) {
        on_shortcut(*hotkeys, flow, *parse(text), platform::HotkeyState::pressed,
                    [this](std::function<void()> task) {
                        ++threads;
                        task();
                    });
    }
    fakes::FakeRegistrar registrar;
    std::shared_ptr<Hotkeys> hotkeys;
    int threads = 0;
};

TEST_F(ShortcutTest, EachPressRunsItsActionOnAThreadOfItsOwn) {
    focus(false, std::string("text"));
    desktop.set_cursor(platform::Point{1300, 300});
    press("Ctrl+Alt+Q");
    EXPECT_EQ(threads, 1);
    EXPECT_EQ(events("toolbar:show").size(), 1u);
    press("Ctrl+Alt+Q");  // held down: the keyboard repeats it
    EXPECT_EQ(threads, 1);
    press("Ctrl+Alt+P");
    EXPECT_EQ(threads, 2);
    EXPECT_EQ(flow->phrase_target.copy().armed, flow::PhraseArmed::hotkey);
    press("Ctrl+Alt+T");
    EXPECT_EQ(threads, 3);
    EXPECT_EQ(events("popup:run").size(), 1u);
    press("Alt+F9");  // not bound
    EXPECT_EQ(threads, 3);
}

}  // namespace
}  // namespace orvanta::hotkeys

#include "hotkeys/hotkeys_setup.h"

namespace orvanta::hotkeys {
namespace {

TEST_F(ShortcutTest, SetupWiresTheRegistrarToTheActions) {
    fakes::FakeRegistrar fresh;
    auto built = make_hotkeys(fresh, store, shell);
    start_hotkeys(fresh, built, flow);
    EXPECT_EQ(fresh.registered().size(), 3u);
    EXPECT_EQ(shell.emitted_named("hotkeys:changed").size(), 1u);
    EXPECT_EQ(shell.emitted_named("hotkeys:changed")[0].target, "*");
    EXPECT_EQ(built->generation(), 1u);
}

}  // namespace
}  // namespace orvanta::hotkeys
