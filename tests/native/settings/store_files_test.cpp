// What the store reads from and writes to its two files: the exact settings.json layout,
// the load rules, the secrets in their protected form, and the copy kept of a file that
// could not be read.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "settings/secret_text.h"
#include "settings/store.h"

namespace orvanta::settings {
namespace {

using nlohmann::json;

const std::filesystem::path folder = "/home/u/.config/io.orvanta.desktop";
const std::filesystem::path settings_path = folder / "settings.json";
const std::filesystem::path cache_path = folder / "cache.json";

// Binary mode keeps line ends as they are, which a byte-for-byte comparison needs. A fixture that
// cannot be opened gives an empty string, so the failure shows up in the comparison and not here.
std::string read_fixture(const char* name) {
    std::ifstream in(std::filesystem::path(OV_TEST_DATA_DIR) / name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string protected_text(std::string_view plain) {
    return std::string(SECRET_PREFIX) + to_hex(fakes::FakeProtector::blob_of(plain));
}

class StoreFilesTest : public ::testing::Test {
protected:
    fakes::FakeFiles files;
    fakes::FakeProtector protector;

    // Each call builds a new store from what the files hold at that moment, so a second call
    // within a test plays the part of a restart.
    std::shared_ptr<Store> load() { return Store::load(folder, files, protector); }
};

TEST_F(StoreFilesTest, SettingsFileIsWrittenByteForByte) {
    // Set in no particular order; nested members, escapes, empty containers, 64-bit
    // integers and a float, a protected, an empty and a non-string secret.
    const json patch = json::parse(R"({
        "numbers": [0, -1, 18446744073709551615, 1.5, 1e300],
        "notionToken": 42,
        "hotkeys": {"é": -9223372036854775808, "a": "Ctrl+Alt+T", "B": [1, [], {"b": true, "a": null}]},
        "escapes": "quote\" backslash\\ \b\t\n\f\r \u0001\u001f\u007f\/ 中文 😀",
        "emptyObject": {}, "emptyArray": [], "deepseekKey": "",
        "blockApps": "cmd.exe\nKeePass.exe", "apiKey": "sk-k", "Zeta": 1,
        "qzebCache": {"x": 1}
    })");
    load()->set(patch);

    EXPECT_EQ(files.content(settings_path), read_fixture("settings_expected.json"));
    // The cache goes to its own file and is left out of settings.json.
    EXPECT_EQ(files.content(cache_path), R"({"x":1})");
}

TEST_F(StoreFilesTest, CacheFileIsCompactWithTheSameEscapes) {
    load()->set({{"qzebCache", {{"b k", {{"t", "\"\\\n\x02中"}, {"n", 3}}}, {"a", json::array({true, nullptr})}}}});
    // Keys come out sorted, "a" before "b k", with no white space. Quote, backslash and control
    // characters are escaped, while the Chinese character is written as it is.
    EXPECT_EQ(files.content(cache_path), "{\"a\":[true,null],\"b k\":{\"n\":3,\"t\":\"\\\"\\\\\\n\\u0002中\"}}");

    load()->set({{"qzebCache", "just text"}});
    // The cache does not have to be an object: a bare string becomes the whole content of the
    // file.
    EXPECT_EQ(files.content(cache_path), R"("just text")");
}

TEST_F(StoreFilesTest, UnreadableSettingsGiveAnEmptyRecordAndAreKeptAside) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The nesting row puts 128 arrays inside an object, 129 levels in all and one more than the
    // next test accepts. Several other rows begin with a complete record, which shows that a file
    // is refused as a whole and not read up to the error.
    const std::vector<Case> cases = {
        {"byte-order mark", "\xEF\xBB\xBF{\"uiLang\": \"en\"}"},
        {"an array", R"([{"uiLang": "en"}])"},
        {"a string", R"("uiLang")"},
        {"trailing text", R"({"uiLang": "en"} x)"},
        {"two objects", R"({"uiLang": "en"}{})"},
        {"syntax error", R"({"uiLang": "en",})"},
        {"invalid UTF-8", "{\"uiLang\": \"\xC3\x28\"}"},
        {"lone surrogate escape", R"({"uiLang": "\ud800"})"},
        {"nesting of 129 levels", "{\"a\":" + std::string(128, '[') + std::string(128, ']') + "}"},
        {"comment", "{\"uiLang\": \"en\"} // note"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        files = {};
        files.files[settings_path] = c.text;
        const auto store = load();
        EXPECT_EQ(store->get(nullptr), json::object()) << c.name;
        EXPECT_EQ(files.content(settings_path), c.text) << c.name << ": not touched at load";
        // The fake answers "<missing>" for a file that does not exist: an empty settings file has
        // nothing worth keeping, so no copy is made.
        const std::string aside = c.text.empty() ? "<missing>" : c.text;
        EXPECT_EQ(files.content(folder / "settings.bad"), aside) << c.name;

        // This save replaces settings.json, after which the copy is the only place that still
        // holds the user's original text.
        store->set({{"uiLang", "zh"}});
        EXPECT_EQ(files.content(folder / "settings.bad"), aside) << c.name << ": the copy survives the save";
    }
}

TEST_F(StoreFilesTest, ReadableSettingsFollowTheParseRules) {
    struct Case {
        const char* name;
        std::string text;
        json expected;
    };
    const std::vector<Case> cases = {
        {"white space around", " \t\r\n{\"a\": 1}\n\r\t ", {{"a", 1}}},
        {"repeated key keeps the last", R"({"a": 1, "b": 2, "a": 3})", {{"a", 3}, {"b", 2}}},
        {"nesting of 128 levels", "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}",
         json::parse("{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}")},
        {"nested objects come out sorted", R"({"o": {"z": 1, "A": 2, "a": {"y": 1, "b": 2}}})",
         json::parse(R"({"o": {"A": 2, "a": {"b": 2, "y": 1}, "z": 1}})")},
    };
    for (const auto& c : cases) {
        files = {};
        files.files[settings_path] = c.text;
        EXPECT_EQ(load()->get(nullptr), c.expected) << c.name;
        // A file that was read leaves no copy aside, so settings.bad appears only after a failed
        // load.
        EXPECT_EQ(files.content(folder / "settings.bad"), "<missing>") << c.name;
    }
    // The files still hold the last case. Comparing json values does not show the order of
    // members, so the first key inside "o" is checked directly: upper-case A sorts before a and z.
    EXPECT_EQ(load()->get(nullptr).begin().value().begin().key(), "A");
}

TEST_F(StoreFilesTest, CacheFileTakesAnyValueAndReplacesTheSettingsCopy) {
    struct Case {
        const char* name;
        std::string text;
        json cache;
    };
    // Without a readable cache.json, a cache that settings.json held stays as it was.
    const json from_settings = {{"from", "settings"}};
    const std::vector<Case> cases = {
        {"an object", R"({"h": "x"})", json{{"h", "x"}}},
        {"an array", "[1, \"a\"]", json::array({1, "a"})},
        {"a number", "7", json(7)},
        {"missing", "", from_settings},
        {"broken", "{\"h\": ", from_settings},
        {"byte-order mark", "\xEF\xBB\xBF{}", from_settings},
    };
    for (const auto& c : cases) {
        files = {};
        files.files[settings_path] = R"({"a": 1, "qzebCache": {"from": "settings"}})";
        // The missing case creates no file at all, which differs from a cache.json that exists but
        // is empty.
        if (std::string(c.name) != "missing") files.files[cache_path] = c.text;
        const json all = load()->get(nullptr);
        // The fallback is a null json, so a cache that got lost would fail the comparison and not
        // throw.
        EXPECT_EQ(all.value("qzebCache", json()), c.cache) << c.name;
        EXPECT_EQ(all.value("a", 0), 1) << c.name;
    }
    // The loop ends on the byte-order mark case, so its files are still in place: an unreadable
    // cache is also kept aside, with its bytes unchanged.
    EXPECT_EQ(files.content(folder / "cache.bad"), "\xEF\xBB\xBF{}");
    files = {};
    files.files[cache_path] = "{\"h\": ";
    // With no cache in either file the member is absent, not null.
    EXPECT_FALSE(load()->get(nullptr).contains("qzebCache"));
}

TEST_F(StoreFilesTest, ProtectedSecretsDecodeOrBecomeEmpty) {
    struct Case {
        const char* name;
        json stored;
        json loaded;
    };
    // In the fake's blobs the bytes after 5031 are the text reversed: 4142 is AB and loads as
    // "BA", with hex digits of either case accepted. A value that has the prefix but cannot be
    // decoded becomes empty and is not handed out as if it were a key. Without the exact
    // lower-case prefix, text counts as a plain secret and loads unchanged.
    const std::vector<Case> cases = {
        {"protected", protected_text("sk-live"), "sk-live"},
        {"upper-case hex", "dpapi:" + std::string("50314142"), "BA"},
        {"UPPER", "dpapi:5031" + std::string("4A4B"), "KJ"},
        {"prefix alone", "dpapi:", ""},
        {"odd digit count", "dpapi:503", ""},
        {"not hex", "dpapi:50zz", ""},
        {"another user's blob", "dpapi:51316b", ""},
        {"not UTF-8 inside", "dpapi:5031ff", ""},
        {"plain text", "sk-plain", "sk-plain"},
        {"empty", "", ""},
        {"not a string", json::array({1}), json::array({1})},
        {"prefix in another case", "DPAPI:5031", "DPAPI:5031"},
    };
    for (const auto& c : cases) {
        files = {};
        files.files[settings_path] = json{{"deepseekKey", c.stored}}.dump();
        EXPECT_EQ(load()->get(nullptr).value("deepseekKey", json()), c.loaded) << c.name;
    }
}

TEST_F(StoreFilesTest, SecretsAreWrittenProtectedAndNeverInTheClear) {
    const auto store = load();
    store->set({{"apiKey", "sk-1"}, {"qwenKey", ""}, {"ovRefresh", "r-2"}, {"notionToken", "n"},
                {"deepseekKey", nullptr}, {"other", "sk-1"}});
    const json on_disk = json::parse(files.content(settings_path));
    // Protection goes by the name of the member, not by its content: "other" holds the same text
    // as apiKey and stays plain. Empty and null secrets have nothing to protect and are written as
    // they are.
    EXPECT_EQ(on_disk, (json{{"apiKey", protected_text("sk-1")}, {"qwenKey", ""}, {"ovRefresh", protected_text("r-2")},
                             {"notionToken", protected_text("n")}, {"deepseekKey", nullptr}, {"other", "sk-1"}}));
    EXPECT_EQ(store->get_string("apiKey", ""), "sk-1");

    protector.fail_protect = true;
    SaveReport report;
    store->set({{"apiKey", "sk-new"}, {"uiLang", "en"}}, &report);
    const std::string text = files.content(settings_path);
    EXPECT_EQ(text.find("sk-new"), std::string::npos);
    EXPECT_EQ(json::parse(text).at("apiKey"), protected_text("sk-1")) << "the file keeps the key it held";
    EXPECT_EQ(json::parse(text).at("uiLang"), "en");
    // The report covers each secret that needed protection in this save, not just the changed one.
    // qwenKey is empty and deepseekKey is null, so neither is listed.
    EXPECT_EQ(report.unprotected, (std::vector<std::string>{"apiKey", "notionToken", "ovRefresh"}));
    EXPECT_EQ(store->get_string("apiKey", ""), "sk-new") << "and stays in memory";

    protector.fail_protect = false;
    // The patch does not mention apiKey; the store itself remembers that the file is behind and
    // writes the new key along with uiLang.
    store->set({{"uiLang", "fr"}});
    EXPECT_EQ(json::parse(files.content(settings_path)).at("apiKey"), protected_text("sk-new"))
        << "written at the next save that can protect it";
}

TEST_F(StoreFilesTest, APlainSecretFoundAtLoadIsProtectedAtOnce) {
    files.files[settings_path] = R"({"apiKey": "sk-typed-by-hand", "uiLang": "en"})";
    const auto store = load();
    // The load alone rewrote the file, with no call to set: two-space indents, sorted keys and no
    // line end after the last brace.
    EXPECT_EQ(files.content(settings_path),
              "{\n  \"apiKey\": \"" + protected_text("sk-typed-by-hand") + "\",\n  \"uiLang\": \"en\"\n}");
    EXPECT_EQ(store->get_string("apiKey", ""), "sk-typed-by-hand");

    // Without protection the file stays as it is rather than losing the key.
    files.files[settings_path] = R"({"apiKey": "sk-typed-by-hand"})";
    files.replaced.clear();
    protector.fail_protect = true;
    EXPECT_EQ(load()->get_string("apiKey", ""), "sk-typed-by-hand");
    // When nothing could be protected, the load writes nothing at all.
    EXPECT_TRUE(files.replaced.empty());
}

TEST_F(StoreFilesTest, ASecretThatCannotBeUnprotectedNowIsKeptForALaterStart) {
    files.files[settings_path] = json{{"apiKey", protected_text("sk-1")}, {"qwenKey", protected_text("q-1")}}.dump();
    protector.fail_unprotect = true;  // the keyring is locked at this start
    const auto store = load();
    EXPECT_EQ(store->get_string("apiKey", "x"), "");

    // In memory apiKey is empty at this point. Writing that to the file would destroy the user's
    // key, so the save has to carry over the protected text it read at load, while qwenKey takes
    // the new value.
    store->set({{"uiLang", "en"}, {"qwenKey", "q-2"}});
    protector.fail_unprotect = false;
    const auto later = load();
    EXPECT_EQ(later->get_string("apiKey", ""), "sk-1") << "the file kept the protected key";
    EXPECT_EQ(later->get_string("qwenKey", ""), "q-2") << "a key entered again replaces it";

    // An empty string set on purpose does clear the key. The store must tell it apart from the
    // empty value that stands for a secret it could not read, or a user could never remove a key.
    later->set({{"apiKey", ""}});
    EXPECT_EQ(load()->get_string("apiKey", "x"), "");
}

}  // namespace
}  // namespace orvanta::settings
