// libFuzzer target: the settings loader with secrets. The input is a keyring state (first
// byte), then settings.json and cache.json separated by a NUL byte. Whatever the files
// hold, the load never crashes, a change is saved whole, a key entered is never written in
// the clear, and what was saved loads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "settings/store.h"
#include "util/json_reader.h"

namespace {

using nlohmann::json;
using orvanta::settings::Store;

const std::filesystem::path folder = "/data";

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Whether the text is a member name or a string anywhere in the value.
bool holds_text(const json& value, std::string_view text) {
    if (value.is_string()) return value.get_ref<const std::string&>() == text;
    if (value.is_object()) {
        for (const auto& [key, member] : value.items())
            if (key == text || holds_text(member, text)) return true;
    }
    if (value.is_array()) {
        for (const auto& element : value)
            if (holds_text(element, text)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view states[] = {"unlocked", "locked", "prompt dismissed", "answers late"};
    const std::string_view state = states[data[0] % 4];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto split = rest.find('\0');

    orvanta::fakes::FakeFiles files;
    orvanta::fakes::FakeProtector protector;
    files.files[folder / "settings.json"] = std::string(rest.substr(0, split));
    if (split != std::string_view::npos) files.files[folder / "cache.json"] = std::string(rest.substr(split + 1));
    protector.set_keyring(state);

    const auto store = Store::load(folder, files, protector);
    const json before = store->get(nullptr);
    require(before.is_object());

    constexpr std::string_view typed = "sk-fuzz-typed-key";
    orvanta::settings::SaveReport report;
    store->set({{"deepseekKey", typed}, {"uiLang", "en"}}, &report);
    const std::string written = files.content(folder / "settings.json");
    const auto parsed = orvanta::util::parse_json_text(written);
    require(parsed && parsed->is_object());
    // Never in the clear, unless the file itself already held that text somewhere.
    require(!holds_text(*parsed, typed) || holds_text(before, typed));
    require(parsed->value("uiLang", "") == "en");

    // The key arrives; a later start reads back what is in memory now (secrets that could
    // not be read at this start come back as they were in the file).
    protector.arrive();
    store->set({{"uiLang", "fr"}});
    const auto reloaded = Store::load(folder, files, protector);
    json now = store->get(nullptr);
    json later = reloaded->get(nullptr);
    require(later.value("deepseekKey", "") == typed);
    require(later.value("uiLang", "") == "fr");
    now.erase("qzebCache");
    later.erase("qzebCache");
    for (const auto& [key, value] : now.items()) {
        if (orvanta::settings::is_secret_key(key) && value == "") continue;  // unreadable at load
        require(later.contains(key) && later[key] == value);
    }
    return 0;
}
