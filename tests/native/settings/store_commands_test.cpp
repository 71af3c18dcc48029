// The store commands and the change notice: payloads, the order of the native reactions,
// and what a refused argument leaves untouched.
#include "settings/store_commands.h"

#include <gtest/gtest.h>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"

namespace orvanta::settings {
namespace {

using nlohmann::json;

const std::filesystem::path folder = "/data";

class StoreCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = Store::load(folder, files, protector);
        observer.emit_changed = [this](const std::string& payload) { events.push_back("emit " + payload); };
        observer.hotkeys_changed = [this] { events.push_back("hotkeys"); };
        observer.autostart_changed = [this] { events.push_back("autostart"); };
        observer.phrase_hotkey_changed = [this] { events.push_back("phraseHotkey"); };
        observer.toolbar_enabled_changed = [this](bool enabled) {
            events.push_back(std::string("toolbarEnabled ") + (enabled ? "on" : "off"));
        };
    }

    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    std::shared_ptr<Store> store;
    StoreObserver observer;
    std::vector<std::string> events;
};

TEST_F(StoreCommandsTest, PayloadIsACompactArrayOfEscapedKeys) {
    EXPECT_EQ(store_changed_payload({}), "[]");
    EXPECT_EQ(store_changed_payload({"uiLang", "uiLang", "a\"b\\c", "\x01", "中"}),
              "[\"uiLang\",\"uiLang\",\"a\\\"b\\\\c\",\"\\u0001\",\"中\"]");
}

TEST_F(StoreCommandsTest, PagesAreToldFirstThenReactionsRunInTheirOrder) {
    const auto answer =
        store_set(*store, observer, json::parse(R"({"toolbarEnabled": false, "phraseHotkey": true,
                                                    "autostart": true, "hotkeys": {}, "uiLang": "en"})"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer.value, json(nullptr));
    EXPECT_EQ(events, (std::vector<std::string>{
                          R"(emit ["autostart","hotkeys","phraseHotkey","toolbarEnabled","uiLang"])", "hotkeys",
                          "autostart", "phraseHotkey", "toolbarEnabled off"}));
}

TEST_F(StoreCommandsTest, ReactionsReadTheStoreAsItIsNow) {
    // Each reaction runs once per notice, and the toolbar reaction reads the stored value,
    // here a non-bool that falls back to true.
    ASSERT_TRUE(store_remove(*store, observer, json::array({"toolbarEnabled", "hotkeys", "toolbarEnabled"})));
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["toolbarEnabled","hotkeys","toolbarEnabled"])",
                                                "hotkeys", "toolbarEnabled on"}));
    events.clear();
    ASSERT_TRUE(store_set(*store, observer, {{"toolbarEnabled", "no"}}));
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["toolbarEnabled"])", "toolbarEnabled on"}));
}

TEST_F(StoreCommandsTest, RemoveAnnouncesTheKeysExactlyAsGiven) {
    store->set({{"uiLang", "en"}});
    ASSERT_TRUE(store_remove(*store, observer, json::array({"uiLang", "uiLang", "Autostart"})));
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["uiLang","uiLang","Autostart"])"}));
    EXPECT_EQ(store->get(nullptr), json::object());
}

TEST_F(StoreCommandsTest, EmptyPatchWritesNothingButStillAnnounces) {
    files.replaced.clear();
    ASSERT_TRUE(store_set(*store, observer, json::object()));
    EXPECT_TRUE(files.replaced.empty());
    EXPECT_EQ(events, (std::vector<std::string>{"emit []"}));
}

TEST_F(StoreCommandsTest, SameValueStillRunsTheReaction) {
    store->set({{"autostart", true}});
    ASSERT_TRUE(store_set(*store, observer, {{"autostart", true}}));
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["autostart"])", "autostart"}));
}

TEST_F(StoreCommandsTest, RefusedArgumentsStoreAndAnnounceNothing) {
    const json deep_setting = json::parse(std::string(128, '[') + std::string(128, ']'));
    const json deepest_setting = json::parse(std::string(127, '[') + std::string(127, ']'));
    struct Case {
        const char* name;
        std::function<util::Result<json>()> call;
    };
    const std::vector<Case> cases = {
        {"patch is an array", [&] { return store_set(*store, observer, json::array({json::object()})); }},
        {"patch is null", [&] { return store_set(*store, observer, nullptr); }},
        {"patch too deep for settings.json", [&] { return store_set(*store, observer, {{"a", deep_setting}}); }},
        {"keys is an object", [&] { return store_remove(*store, observer, json{{"a", "b"}}); }},
        {"keys holds a number", [&] { return store_remove(*store, observer, json::array({"a", 1})); }},
        {"keys is a string", [&] { return store_remove(*store, observer, "a"); }},
    };
    files.replaced.clear();
    for (const auto& c : cases) {
        const auto answer = c.call();
        EXPECT_FALSE(answer) << c.name;
        EXPECT_FALSE(answer.error.empty()) << c.name;
    }
    EXPECT_TRUE(files.replaced.empty());
    EXPECT_TRUE(events.empty());

    // The deepest values the files can still read back are accepted.
    EXPECT_TRUE(store_set(*store, observer, {{"a", deepest_setting}, {"qzebCache", deep_setting}}));
    const auto reloaded = Store::load(folder, files, protector);
    EXPECT_EQ(reloaded->get(nullptr), (json{{"a", deepest_setting}, {"qzebCache", deep_setting}}));
}

TEST_F(StoreCommandsTest, GetAnswersTheStoreReadWithDefaults) {
    store->set({{"apiKey", "sk-1"}, {"qzebCache", {{"h", 1}}}, {"n", nullptr}});
    EXPECT_EQ(*store_get(*store, nullptr).value, (json{{"apiKey", "sk-1"}, {"qzebCache", {{"h", 1}}}, {"n", nullptr}}));
    EXPECT_EQ(*store_get(*store, {{"n", 5}, {"uiLang", "auto"}}).value, (json{{"n", nullptr}, {"uiLang", "auto"}}));
}

TEST_F(StoreCommandsTest, ApplyPatchStoresObjectsOnly) {
    apply_patch(*store, observer, json::array({{{"toolbarEnabled", false}}}));
    apply_patch(*store, observer, "toolbarEnabled");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(store->get(nullptr), json::object());

    apply_patch(*store, observer, {{"toolbarEnabled", false}});
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["toolbarEnabled"])", "toolbarEnabled off"}));
    EXPECT_FALSE(store->get_bool("toolbarEnabled", true));
}

TEST_F(StoreCommandsTest, EmptyHooksAreSkipped) {
    const StoreObserver nobody;
    EXPECT_TRUE(store_set(*store, nobody, {{"hotkeys", {}}, {"toolbarEnabled", false}}));
    EXPECT_FALSE(store->get_bool("toolbarEnabled", true));
}

}  // namespace
}  // namespace orvanta::settings
