#include "hotkeys/grammar.h"

#include <gtest/gtest.h>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "hotkeys/accelerator.h"

namespace orvanta::hotkeys {
namespace {

namespace mod = platform::hotkey_modifier;
using platform::Hotkey;

TEST(HotkeyGrammar, AcceptsAndRefusesTexts) {
    struct Case {
        std::string text;
        std::optional<Hotkey> hotkey;
    } cases[] = {
        {"Ctrl+Alt+Q", Hotkey{mod::ctrl | mod::alt, 'Q'}},
        {"  Ctrl+Alt+Q \t", Hotkey{mod::ctrl | mod::alt, 'Q'}},
        {"Ctrl + Alt + Q", std::nullopt},  // blanks stay in the parts
        {"Alt+F4", Hotkey{mod::alt, platform::key_f1 + 3}},
        {"Ctrl+F12", Hotkey{mod::ctrl, platform::key_f1 + 11}},
        {"Ctrl+F01", Hotkey{mod::ctrl, platform::key_f1}},
        {"Ctrl+F13", std::nullopt},
        {"Ctrl+F0", std::nullopt},
        {"Ctrl+f5", std::nullopt},
        {"Shift+Q", std::nullopt},
        {"Q", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl+Shift+Q", Hotkey{mod::ctrl | mod::shift, 'Q'}},
        {"Win+Alt+K", Hotkey{mod::super | mod::alt, 'K'}},
        {"ctrl+alt+7", Hotkey{mod::ctrl | mod::alt, '7'}},
        {"Ctrl+Alt+q", Hotkey{mod::ctrl | mod::alt, 'Q'}},
        {"Ctrl+Shift+Alt+Super+Z", Hotkey{mod::ctrl | mod::shift | mod::alt | mod::super, 'Z'}},
        {"Ctrl+Hyper+Q", std::nullopt},  // passes the grammar, refused by the accelerator syntax
        {"Ctrl+QQ", std::nullopt},
        {"Ctrl+Alt+É", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.hotkey) << "'" << c.text << "'";
}

TEST(Accelerator, ReadsTheRegistrarSyntax) {
    EXPECT_EQ(parse_accelerator("Control+ shift +f20"), (Hotkey{mod::ctrl | mod::shift, platform::key_f1 + 19}));
    EXPECT_EQ(parse_accelerator("Super+1"), (Hotkey{mod::super, '1'}));
    EXPECT_EQ(parse_accelerator("Win+1"), std::nullopt);
    EXPECT_EQ(parse_accelerator("Ctrl+F25"), std::nullopt);
    EXPECT_EQ(parse_accelerator(""), std::nullopt);
}

class HotkeyBindings : public testing::Test {
protected:
    std::shared_ptr<settings::Store> store_with(const nlohmann::json& patch) {
        auto store = settings::Store::load("/data", files, protector);
        store->set(patch);
        return store;
    }
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
};

TEST_F(HotkeyBindings, FallsBackToDefaultsForMissingBadOrRepeatedTexts) {
    struct Case {
        nlohmann::json hotkeys;
        std::array<std::string, 3> texts;
    } cases[] = {
        {nullptr, {"Ctrl+Alt+Q", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
        {"not an object", {"Ctrl+Alt+Q", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
        {{{"summon", "Alt+F2"}, {"input", 5}, {"phrase", "Shift+P"}}, {"Alt+F2", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
        {{{"summon", " Ctrl+Alt+W "}}, {" Ctrl+Alt+W ", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
        // input repeats summon (case ignored) and falls back to its default.
        {{{"summon", "Ctrl+Alt+K"}, {"input", "ctrl+alt+k"}}, {"Ctrl+Alt+K", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
        // Texts that differ but stand for one combination are a repeat too.
        {{{"summon", "Win+F11"}, {"input", " Win+F11"}}, {"Win+F11", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
        {{{"summon", "Ctrl+Alt+K"}, {"phrase", "Alt+Ctrl+K"}}, {"Ctrl+Alt+K", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
        {{{"input", "Ctrl+Alt+Q"}, {"phrase", "Ctrl+Alt+T"}}, {"Ctrl+Alt+Q", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
        // summon takes input's default; input's own default is not checked again.
        {{{"summon", "Ctrl+Alt+T"}}, {"Ctrl+Alt+T", "Ctrl+Alt+T", "Ctrl+Alt+P"}},
    };
    for (const auto& c : cases) {
        auto store = c.hotkeys.is_null() ? store_with(nlohmann::json::object()) : store_with({{"hotkeys", c.hotkeys}});
        const auto b = hotkey_bindings(*store);
        EXPECT_EQ(b[0], (ActionText{"summon", c.texts[0]})) << c.hotkeys;
        EXPECT_EQ(b[1], (ActionText{"input", c.texts[1]})) << c.hotkeys;
        EXPECT_EQ(b[2], (ActionText{"phrase", c.texts[2]})) << c.hotkeys;
    }
}

}  // namespace
}  // namespace orvanta::hotkeys
