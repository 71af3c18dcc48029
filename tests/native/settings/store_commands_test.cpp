// The store commands and the change notice: payloads, the order of the native reactions,
// and what a refused argument leaves untouched.
#include "settings/store_commands.h"

#include <gtest/gtest.h>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "settings/secret_text.h"

namespace orvanta::settings {
namespace {

using nlohmann::json;

const std::filesystem::path folder = "/data";

// All hooks append to the one events vector, so a test can compare the order across different
// hooks and not just whether each one ran.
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

    // Members are destroyed in reverse order, so files and protector outlive the store. That
    // matters because the store goes on using both after load: faults switched on later still
    // change how it saves.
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
    // Three orders are in play. The patch lists toolbarEnabled first, the notice lists the keys
    // sorted because a json object keeps them that way, and the hooks run in a fixed order of
    // their own: hotkeys, autostart, phraseHotkey, toolbarEnabled. uiLang has no hook, so it
    // appears in the notice alone.
    EXPECT_EQ(events, (std::vector<std::string>{
                          R"(emit ["autostart","hotkeys","phraseHotkey","toolbarEnabled","uiLang"])", "hotkeys",
                          "autostart", "phraseHotkey", "toolbarEnabled off"}));
}

TEST_F(StoreCommandsTest, ReactionsReadTheStoreAsItIsNow) {
    // Each reaction runs once per notice, and the toolbar reaction reads the stored value,
    // here a non-bool that falls back to true.
    ASSERT_TRUE(store_remove(*store, observer, json::array({"toolbarEnabled", "hotkeys", "toolbarEnabled"})));
    // The store holds no toolbarEnabled after the removal, so the hook gets the fallback, true.
    // The notice repeats the key as given, yet the hook runs once, and hotkeys still comes first
    // although it was listed second.
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["toolbarEnabled","hotkeys","toolbarEnabled"])",
                                                "hotkeys", "toolbarEnabled on"}));
    events.clear();
    ASSERT_TRUE(store_set(*store, observer, {{"toolbarEnabled", "no"}}));
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["toolbarEnabled"])", "toolbarEnabled on"}));
}

TEST_F(StoreCommandsTest, RemoveAnnouncesTheKeysExactlyAsGiven) {
    store->set({{"uiLang", "en"}});
    // Key names are matched with their case: "Autostart" is not held and is announced anyway, but
    // it does not run the autostart hook.
    ASSERT_TRUE(store_remove(*store, observer, json::array({"uiLang", "uiLang", "Autostart"})));
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["uiLang","uiLang","Autostart"])"}));
    EXPECT_EQ(store->get(nullptr), json::object());
}

TEST_F(StoreCommandsTest, EmptyPatchWritesNothingButStillAnnounces) {
    // Forgets the writes recorded so far, so that the check below sees only those of the empty
    // patch.
    files.replaced.clear();
    ASSERT_TRUE(store_set(*store, observer, json::object()));
    EXPECT_TRUE(files.replaced.empty());
    EXPECT_EQ(events, (std::vector<std::string>{"emit []"}));
}

TEST_F(StoreCommandsTest, SameValueStillRunsTheReaction) {
    // Setting the store directly bypasses the observer, so this preparation leaves no event and
    // the ones checked below come from store_set alone.
    store->set({{"autostart", true}});
    ASSERT_TRUE(store_set(*store, observer, {{"autostart", true}}));
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["autostart"])", "autostart"}));
}

TEST_F(StoreCommandsTest, RefusedArgumentsStoreAndAnnounceNothing) {
    // Depth is counted with the object around the value. In settings.json, 128 arrays inside the
    // record make 129 levels, which a load refuses, while 127 make 128, which it reads. The cache
    // is the top-level value of its own file, so there the same 128 arrays still fit.
    const json deep_setting = json::parse(std::string(128, '[') + std::string(128, ']'));
    const json deepest_setting = json::parse(std::string(127, '[') + std::string(127, ']'));
    struct Case {
        const char* name;
        std::function<util::Result<json>()> call;
    };
    // Each refused argument comes close to a good one: an array around an object, or a key list
    // whose first entry is valid. One bad entry refuses the whole list, so "a" is not removed or
    // announced either.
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
    // A second load from the same files shows that both values were written and can be read back,
    // which the first store's memory could not prove.
    const auto reloaded = Store::load(folder, files, protector);
    EXPECT_EQ(reloaded->get(nullptr), (json{{"a", deepest_setting}, {"qzebCache", deep_setting}}));
}

TEST_F(StoreCommandsTest, GetAnswersTheStoreReadWithDefaults) {
    store->set({{"apiKey", "sk-1"}, {"qzebCache", {{"h", 1}}}, {"n", nullptr}});
    // With null instead of defaults, the answer is the whole record, including the secret in the
    // clear, the cache and members that hold null.
    EXPECT_EQ(*store_get(*store, nullptr).value, (json{{"apiKey", "sk-1"}, {"qzebCache", {{"h", 1}}}, {"n", nullptr}}));
    // Given defaults, the answer has just their members. A stored null counts as a value, so n
    // stays null and does not become 5; uiLang is not stored and takes "auto"; apiKey and the
    // cache are left out.
    EXPECT_EQ(*store_get(*store, {{"n", 5}, {"uiLang", "auto"}}).value, (json{{"n", nullptr}, {"uiLang", "auto"}}));
}

TEST_F(StoreCommandsTest, ApplyPatchStoresObjectsOnly) {
    // An array around a valid patch is not unwrapped, and a bare key name is no patch either: both
    // are dropped without an event.
    apply_patch(*store, observer, json::array({{{"toolbarEnabled", false}}}));
    apply_patch(*store, observer, "toolbarEnabled");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(store->get(nullptr), json::object());

    apply_patch(*store, observer, {{"toolbarEnabled", false}});
    EXPECT_EQ(events, (std::vector<std::string>{R"(emit ["toolbarEnabled"])", "toolbarEnabled off"}));
    EXPECT_FALSE(store->get_bool("toolbarEnabled", true));
}

TEST_F(StoreCommandsTest, EmptyHooksAreSkipped) {
    // None of the hooks is set here. Calling an empty std::function throws, so each one has to be
    // tested before its call, including the notice itself.
    const StoreObserver nobody;
    EXPECT_TRUE(store_set(*store, nobody, {{"hotkeys", {}}, {"toolbarEnabled", false}}));
    EXPECT_FALSE(store->get_bool("toolbarEnabled", true));
}

}  // namespace
}  // namespace orvanta::settings

namespace orvanta::settings {
namespace {

using nlohmann::json;

// Builds the text the store should write for a secret, using the fake's own blob, so the checks
// can compare whole files.
std::string protected_text(std::string_view plain) {
    return "dpapi:" + to_hex(fakes::FakeProtector::blob_of(plain));
}

// The keyring states a start meets, each with a key typed into the file by hand and one
// stored protected: a change of another setting keeps both in the file, and a key entered
// now answers an error instead of ok (the file keeps the key it held).
TEST(StoreCommandsKeyring, KeysTheKeyringCannotProtectNowAreKeptAndTheirChangeAnswersAnError) {
    const std::filesystem::path settings_path = "/data/settings.json";
    for (const char* state : {"locked", "prompt dismissed", "answers late"}) {
        SCOPED_TRACE(state);
        // New fakes in each round, so that a key which arrived in one state is not already at hand
        // in the next.
        fakes::FakeFiles files;
        fakes::FakeProtector protector;
        files.files[settings_path] =
            json{{"deepseekKey", "sk-typed"}, {"apiKey", protected_text("k-1")}, {"incomingTarget", "DE"}}.dump();
        protector.set_keyring(state);
        const auto store = Store::load("/data", files, protector);
        StoreObserver observer;

        // This answers ok although the typed key is still plain in the file, because the call
        // changes incomingTarget only. An error here would blame the user's change for a key they
        // did not touch.
        ASSERT_TRUE(store_set(*store, observer, {{"incomingTarget", "FR"}}));
        json on_disk = json::parse(files.content(settings_path));
        EXPECT_EQ(on_disk, (json{{"deepseekKey", "sk-typed"}, {"apiKey", protected_text("k-1")}, {"incomingTarget", "FR"}}));

        const auto answer = store_set(*store, observer, {{"deepseekKey", "sk-new"}});
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error, NOT_PROTECTED_ERROR);
        on_disk = json::parse(files.content(settings_path));
        // Memory and file part ways on purpose: the new key must not reach the disk unprotected,
        // so the file keeps the old text while the running program already uses the new one.
        EXPECT_EQ(on_disk.at("deepseekKey"), "sk-typed");
        EXPECT_EQ(files.content(settings_path).find("sk-new"), std::string::npos);
        EXPECT_EQ(store->get_string("deepseekKey", ""), "sk-new") << "it works until the program quits";

        // Once the key is at hand, the key entered is protected at the next save.
        protector.arrive();
        ASSERT_TRUE(store_set(*store, observer, {{"incomingTarget", "EN"}}));
        EXPECT_EQ(json::parse(files.content(settings_path)).at("deepseekKey"), protected_text("sk-new"));
    }
}

TEST(StoreCommandsKeyring, AKeyringThatAnswersLateIsNotWaitedForAndItsSecretsAreAnnouncedWhenTheyArrive) {
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    files.files["/data/settings.json"] =
        json{{"apiKey", protected_text("k-1")}, {"qwenKey", protected_text("q-1")}, {"uiLang", "en"}}.dump();
    protector.set_keyring("answers late");
    const auto store = Store::load("/data", files, protector);
    // A single entry means that load waits once for the keyring, not once for each of the two
    // secrets.
    ASSERT_EQ(protector.waits, (std::vector<std::chrono::milliseconds>{KEY_WAIT_AT_LOAD}));
    // The answer is an empty string and not the fallback "x", so a secret still out of reach reads
    // as present but empty.
    EXPECT_EQ(store->get_string("apiKey", "x"), "");

    // The observer is shared because the notice comes long after announce_late_secrets has
    // returned.
    auto observer = std::make_shared<StoreObserver>();
    std::vector<std::string> payloads;
    observer->emit_changed = [&](const std::string& payload) { payloads.push_back(payload); };
    announce_late_secrets(store, observer);
    EXPECT_TRUE(payloads.empty());
    // Typed while the stored key is still out of reach. When the keyring arrives, its old value
    // must not replace this one, which is why the notice below names apiKey only.
    store->set({{"qwenKey", "q-typed-meanwhile"}});

    protector.arrive();
    EXPECT_EQ(payloads, (std::vector<std::string>{R"(["apiKey"])"}));
    EXPECT_EQ(store->get_string("apiKey", ""), "k-1");
    EXPECT_EQ(store->get_string("qwenKey", ""), "q-typed-meanwhile") << "what the user entered meanwhile stays";
    const json on_disk = json::parse(files.content("/data/settings.json"));
    EXPECT_EQ(on_disk.at("qwenKey"), protected_text("q-typed-meanwhile"));
    EXPECT_EQ(on_disk.at("apiKey"), protected_text("k-1"));
}

// A save that does not reach the disk answers an error, and the file is written again at
// the next save (a cache-only one included), so what the user was told holds after a restart.
TEST(StoreCommandsFiles, AFailedSaveAnswersAnErrorAndTheNextSaveWritesIt) {
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the files and the path
        // are passed in as arguments.
        void (*fault)(fakes::FakeFiles&, const std::filesystem::path&);
    };
    const Case cases[] = {
        {"the temporary file cannot be written (full disk, read-only folder)",
         [](fakes::FakeFiles& f, const std::filesystem::path& p) { f.fail_replace.insert(p); }},
        {"the rename fails and leaves the temporary file (immutable file, folder in its place)",
         [](fakes::FakeFiles& f, const std::filesystem::path& p) { f.fail_rename.insert(p); }},
    };
    const std::filesystem::path settings_path = "/data/settings.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeFiles files;
        fakes::FakeProtector protector;
        files.files[settings_path] = R"({"uiLang": "zh"})";
        const auto store = Store::load("/data", files, protector);
        std::vector<std::string> notices;
        StoreObserver observer;
        observer.emit_changed = [&](const std::string& payload) { notices.push_back(payload); };
        // The fault is set after the load, so the store starts from a file it could read and only
        // its saves fail.
        c.fault(files, settings_path);

        auto answer = store_set(*store, observer, {{"uiLang", "en"}});
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error, NOT_SAVED_ERROR);
        EXPECT_EQ(notices, (std::vector<std::string>{R"(["uiLang"])"})) << "the change is announced all the same";
        EXPECT_EQ(files.content(settings_path), R"({"uiLang": "zh"})");
        // The store never held "other", yet the answer is an error again: the earlier uiLang
        // change has still not reached the disk, and an ok would hide that.
        answer = store_remove(*store, observer, json::array({"other"}));
        EXPECT_FALSE(answer);
        EXPECT_EQ(answer.error, NOT_SAVED_ERROR);

        files.fail_replace.clear();
        files.fail_rename.clear();
        // The patch touches the cache alone, but settings.json is written too, because the store
        // remembers that its last save failed. The cache itself does not appear in settings.json.
        ASSERT_TRUE(store_set(*store, observer, {{"qzebCache", {{"h", "x"}}}}));
        EXPECT_EQ(json::parse(files.content(settings_path)), (json{{"uiLang", "en"}}));
        EXPECT_EQ(Store::load("/data", files, protector)->get_string("uiLang", ""), "en");
    }
}

TEST(StoreCommandsFiles, OversizedChangesAreRefusedBeforeAnythingIsStored) {
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    const auto store = Store::load("/data", files, protector);
    StoreObserver observer;
    int notices = 0;
    observer.emit_changed = [&](const std::string&) { ++notices; };
    // Two halves are each below the limit but together too large, so the size is taken over the
    // whole patch, through nested objects and arrays, and the cache is not exempt.
    const std::string half(MAX_PATCH_BYTES / 2, 'x');
    for (const json& patch : {json{{"big", std::string(MAX_PATCH_BYTES, 'x')}},
                              json{{"qzebCache", {{"a", half}, {"b", half}}}},
                              json{{"list", json::array({half, half})}}}) {
        const auto answer = store_set(*store, observer, patch);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error, TOO_LARGE_ERROR);
    }
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(files.replaced.empty());
    EXPECT_EQ(store->get(nullptr), json::object());
    // A cache of a quarter of the limit passes, so the refusal above was for size and not for the
    // key.
    EXPECT_TRUE(store_set(*store, observer, {{"qzebCache", {{"a", std::string(MAX_PATCH_BYTES / 4, 'x')}}}}));
}

}  // namespace
}  // namespace orvanta::settings
