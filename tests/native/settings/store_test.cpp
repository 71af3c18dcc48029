// The store's reads, writes and which file each change touches, against the in-memory
// file system and the scriptable protector.
#include "settings/store.h"

#include <thread>

#include <gtest/gtest.h>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "settings/secret_text.h"

namespace orvanta::settings {
namespace {

using nlohmann::json;

// `folder` has to stay first: the two paths are built from it during static initialization, which
// runs top to bottom within one file.
const std::filesystem::path folder = "/data/orvanta";
const std::filesystem::path settings_path = folder / "settings.json";
const std::filesystem::path cache_path = folder / "cache.json";

class StoreTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the files start empty. Several load()
    // calls inside one test share these fakes, which is how a second store sees what the first one
    // wrote.
    fakes::FakeFiles files;
    fakes::FakeProtector protector;

    std::shared_ptr<Store> load() { return Store::load(folder, files, protector); }

    // An absent file reads as "<missing>", which is not JSON, so json::parse throws and the test
    // fails instead of comparing an empty value.
    json settings_on_disk() const { return json::parse(files.content(settings_path)); }
    // Builds the form a secret has in settings.json, the prefix followed by the hex of the
    // protector's blob, so a test can seed a file without saving through a store first.
    static std::string protected_text(std::string_view plain) {
        return std::string(SECRET_PREFIX) + to_hex(fakes::FakeProtector::blob_of(plain));
    }
};

TEST_F(StoreTest, GetWithDefaultsAnswersExactlyTheirKeys) {
    // The stored null must win over "default", while a key that is not in the file takes its
    // default. "extra" and "apiKey" were not asked for and must not leak into the answer.
    files.files[settings_path] = R"({"a": 1, "n": null, "extra": true, "apiKey": "k"})";
    const auto store = load();

    EXPECT_EQ(store->get(json{{"a", 0}, {"n", "default"}, {"missing", "d"}}),
              (json{{"a", 1}, {"n", nullptr}, {"missing", "d"}}));
    // An empty object asks for no keys, unlike the non-objects of the next test, which ask for
    // everything.
    EXPECT_EQ(store->get(json::object()), json::object());
}

TEST_F(StoreTest, GetWithoutAnObjectAnswersEverythingInPlainText) {
    files.files[settings_path] = json{{"a", 1}, {"apiKey", protected_text("sk-1")}}.dump();
    files.files[cache_path] = R"({"h":"x"})";
    const auto store = load();

    // The content of cache.json appears under "qzebCache", and the protected apiKey comes back as
    // "sk-1".
    const json everything = {{"a", 1}, {"apiKey", "sk-1"}, {"qzebCache", {{"h", "x"}}}};
    for (const json& defaults : {json(nullptr), json::array(), json("a"), json(3), json(true)}) {
        EXPECT_EQ(store->get(defaults), everything) << defaults.dump();
    }
}

TEST_F(StoreTest, TypedReadsFallBackUnlessTheTypeMatches) {
    // An empty string is still a string, so "s" answers "" and not the default. Nothing is
    // converted: the number 1 does not become text, and a stored null counts as a mismatch here,
    // although get() hands it out.
    files.files[settings_path] =
        R"({"s": "", "t": "text", "n": null, "num": 1, "b": false, "bs": "true"})";
    const auto store = load();

    EXPECT_EQ(store->get_string("s", "d"), "");
    EXPECT_EQ(store->get_string("t", "d"), "text");
    EXPECT_EQ(store->get_string("n", "d"), "d");
    EXPECT_EQ(store->get_string("num", "d"), "d");
    EXPECT_EQ(store->get_string("missing", "d"), "d");
    EXPECT_FALSE(store->get_bool("b", true));
    EXPECT_TRUE(store->get_bool("bs", true));
    EXPECT_TRUE(store->get_bool("n", true));
    EXPECT_FALSE(store->get_bool("missing", false));
}

TEST_F(StoreTest, EachChangeRewritesOnlyTheFilesItTouches) {
    struct Case {
        const char* name;
        json patch;
        std::vector<std::filesystem::path> written;
    };
    const std::vector<Case> cases = {
        {"empty patch", json::object(), {}},
        {"cache only", {{"qzebCache", {{"k", "v"}}}}, {cache_path}},
        {"setting only", {{"uiLang", "en"}}, {settings_path}},
        {"both, settings first", {{"qzebCache", json::object()}, {"uiLang", "en"}}, {settings_path, cache_path}},
    };
    // The cases share one file system, so the last one loads the uiLang the third saved and sets
    // the same value again; settings.json is still rewritten. Clearing before load() means a write
    // made by loading would show up too.
    for (const auto& c : cases) {
        files.replaced.clear();
        const auto store = load();
        store->set(c.patch);
        // The order counts as well: "qzebCache" sorts before "uiLang", yet settings.json must be
        // replaced first.
        EXPECT_EQ(files.replaced, c.written) << c.name;
    }
}

TEST_F(StoreTest, SetAnswersTheKeysInAscendingOrderAndStoresNull) {
    const auto store = load();
    const auto keys = store->set(json::parse(R"({"toolbarEnabled": false, "hotkeys": {}, "gone": null})"));

    EXPECT_EQ(keys, (std::vector<std::string>{"gone", "hotkeys", "toolbarEnabled"}));
    // A null in a patch is stored as a value and does not delete the key, so the default 1 is not
    // used. Deleting is what remove() is for.
    EXPECT_EQ(store->get(json{{"gone", 1}}), (json{{"gone", nullptr}}));
    // The exact text is part of the check: sorted keys, two-space indent and no newline at the
    // end.
    EXPECT_EQ(files.content(settings_path),
              "{\n  \"gone\": null,\n  \"hotkeys\": {},\n  \"toolbarEnabled\": false\n}");
    // A patch that is not an object carries no keys, so nothing is reported as changed.
    EXPECT_TRUE(store->set(json::array({1})).empty());
}

TEST_F(StoreTest, RemoveAlwaysRewritesSettingsAndEmptiesTheCache) {
    files.files[settings_path] = R"({"a": 1, "b": 2})";
    files.files[cache_path] = R"({"h":"x"})";
    const auto store = load();

    // Two unknown keys still cost one rewrite of settings.json, not two and not none, and leave
    // the cache file alone.
    store->remove({"missing", "missing"});
    EXPECT_EQ(files.replaced, (std::vector<std::filesystem::path>{settings_path}));

    store->remove({"a", "qzebCache"});
    // `replaced` was not cleared, so its first entry is the write of the earlier remove(); this
    // call added settings.json and then cache.json.
    EXPECT_EQ(files.replaced, (std::vector<std::filesystem::path>{settings_path, settings_path, cache_path}));
    EXPECT_EQ(files.content(cache_path), "{}");
    EXPECT_EQ(settings_on_disk(), (json{{"b", 2}}));
    // The cache file stays as "{}", but an emptied cache no longer shows up as a key when
    // everything is read.
    EXPECT_EQ(store->get(nullptr), (json{{"b", 2}}));
}

TEST_F(StoreTest, TheCacheNeverGoesToSettings) {
    // A cache in settings.json (no cache.json) is kept in memory but never written back there.
    files.files[settings_path] = R"({"qzebCache": {"old": 1}, "a": 1})";
    const auto store = load();
    EXPECT_EQ(store->get(nullptr), (json{{"a", 1}, {"qzebCache", {{"old", 1}}}}));

    // Changing "b" rewrites settings.json without the old cache. The patch does not touch the
    // cache, so cache.json is not created either, and the cache stays in memory only.
    store->set({{"b", 2}});
    EXPECT_EQ(settings_on_disk(), (json{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(files.content(cache_path), "<missing>");
    // The cache value need not be an object, and it is written compactly, unlike the indented
    // settings.
    store->set({{"qzebCache", json::array({1, 2})}});
    EXPECT_EQ(files.content(cache_path), "[1,2]");
}

TEST_F(StoreTest, WhatWasSavedLoadsBackTheSame) {
    // Values that are easily damaged on the way: text beyond ASCII, quotes, a newline and a tab, a
    // control character, a nested null, a negative number, a fraction, and 18446744073709551615,
    // the largest unsigned 64-bit value, which a signed integer cannot hold.
    const json record = {
        {"apiKey", "sk-\xe4\xb8\xad"}, {"ovRefresh", ""}, {"qwenKey", 5},
        {"glossary", "a = b\n\"c\"\t\\"}, {"hotkeys", {{"input", "Ctrl+Alt+T"}, {"summon", nullptr}}},
        {"qzebCache", {{"k1", {{"t", "\x01"}}}}}, {"big", 18446744073709551615ULL}, {"neg", -7}, {"f", 1.5}};
    load()->set(record);

    // The second store can know the record only from the files, so this covers writing, protecting
    // and reading together.
    EXPECT_EQ(load()->get(nullptr), record);
}

TEST_F(StoreTest, AFailedWriteKeepsTheMapAndTheNextSaveRetries) {
    // Replacing settings.json fails until the set is cleared. The change still lands in memory, so
    // reads go on answering it.
    files.fail_replace.insert(settings_path);
    const auto store = load();
    store->set({{"a", 1}});
    EXPECT_EQ(files.content(settings_path), "<missing>");
    EXPECT_EQ(store->get(nullptr), (json{{"a", 1}}));

    files.fail_replace.clear();
    // A save writes the whole map and not just the patch, which is how "a" reaches the disk along
    // with "b".
    store->set({{"b", 2}});
    EXPECT_EQ(settings_on_disk(), (json{{"a", 1}, {"b", 2}}));
}

TEST_F(StoreTest, ChangesFromSeveralThreadsAreAllKeptAndWritten) {
    const auto store = load();
    constexpr int threads = 4;
    constexpr int changes = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < changes; ++i) {
                // Thread and index make each key unique, so no change overwrites another and 4 *
                // 50 = 200 settings must survive. A lost update would lower that count.
                const std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                store->set({{key, i}, {"qzebCache", {{key, t}}}});
                // A thread must see its own change as soon as set() returns, whatever the others
                // are doing; -1 would mean the key was not there.
                EXPECT_EQ(store->get(json{{key, -1}}).at(key), i);
            }
        });
    }
    // The workers use `store` and `files` by reference, and the checks below read the files
    // directly, so all of them must have finished first.
    for (auto& worker : workers) worker.join();

    const json on_disk = settings_on_disk();
    EXPECT_EQ(on_disk.size(), static_cast<std::size_t>(threads * changes));
    json all = store->get(nullptr);
    // settings.json never holds the cache, so it is taken out before the two are compared.
    all.erase("qzebCache");
    EXPECT_EQ(on_disk, all);
    EXPECT_EQ(json::parse(files.content(cache_path)), store->get(nullptr).at("qzebCache"));
}

}  // namespace
}  // namespace orvanta::settings
