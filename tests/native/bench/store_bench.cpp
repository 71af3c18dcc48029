// What one change costs the caller: every set rewrites settings.json whole (secrets
// protected each time), and a cache save writes up to 3,000 translations compactly.
#include <benchmark/benchmark.h>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "settings/store.h"
#include "util/json_writer.h"

namespace {

using nlohmann::json;
using orvanta::settings::Store;

// A full settings record as a daily user has it: keys, a long glossary and phrase list,
// a company profile, hotkeys and blocked applications.
json typical_record() {
    json record = {{"apiKey", "0123456789abcdef0123456789abcdef:fx"}, {"deepseekKey", "sk-0123456789abcdef"},
                   {"qwenKey", "sk-qwen-0123456789"}, {"ovRefresh", std::string(64, 'r')},
                   {"uiLang", "auto"}, {"toolbarEnabled", true}, {"autostart", true},
                   {"hotkeys", {{"input", "Ctrl+Alt+T"}, {"summon", "Ctrl+Alt+Q"}, {"phrase", "Ctrl+Alt+P"}}},
                   {"blockApps", "WindowsTerminal.exe\ncmd.exe\npowershell.exe\nKeePass.exe"}};
    std::string glossary;
    std::string phrases;
    for (int i = 0; i < 500; ++i) {
        glossary += "term " + std::to_string(i) + " = 术语" + std::to_string(i) + " | de: Begriff\n";
        phrases += "greeting " + std::to_string(i) + " | 您好，感谢您的询问，我们会尽快回复。\n";
    }
    record["glossary"] = glossary;
    record["phrases"] = phrases;
    record["companyProfile"] = std::string(4000, 'p');
    for (int i = 0; i < 40; ++i) record["setting" + std::to_string(i)] = i;
    return record;
}

json full_cache() {
    json cache = json::object();
    for (int i = 0; i < 3000; ++i) {
        cache["deepl|EN-US|h" + std::to_string(i)] = {{"t", "Translated text number " + std::to_string(i)},
                                                        {"at", 1700000000000 + i}};
    }
    return cache;
}

void BM_SetOneSetting(benchmark::State& state) {
    orvanta::fakes::FakeFiles files;
    orvanta::fakes::FakeProtector protector;
    const auto store = Store::load("/data", files, protector);
    store->set(typical_record());
    bool on = false;
    for (auto _ : state) {
        store->set({{"toolbarEnabled", on = !on}});
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(files.content("/data/settings.json").size()));
}
BENCHMARK(BM_SetOneSetting);

void BM_SaveFullCache(benchmark::State& state) {
    orvanta::fakes::FakeFiles files;
    orvanta::fakes::FakeProtector protector;
    const auto store = Store::load("/data", files, protector);
    const json patch = {{"qzebCache", full_cache()}};
    for (auto _ : state) store->set(patch);
}
BENCHMARK(BM_SaveFullCache);

void BM_WritePrettySettings(benchmark::State& state) {
    const json record = typical_record();
    for (auto _ : state) benchmark::DoNotOptimize(orvanta::util::write_json_pretty(record));
}
BENCHMARK(BM_WritePrettySettings);

}  // namespace
