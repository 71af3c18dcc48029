// What the shell pays per page call, per page request and per fetch: decoding and running a
// sync command, finding an embedded file, and checking a URL against the allow-list.
#include <benchmark/benchmark.h>

#include "main/allow_list.h"
#include "main/dispatcher.h"
#include "main/endpoints.h"
#include "main/page_table.h"

namespace {

using nlohmann::json;
using namespace orvanta::main;

struct InlineExecutor : Executor {
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
};

struct Counter {
    std::size_t members = 0;
};

void BM_DispatchSyncPatch(benchmark::State& state) {
    SharedStates states;
    states.put(std::make_shared<Counter>());
    InlineExecutor executor;
    Dispatcher dispatcher(states, executor);
    dispatcher.add("store_set", Runs::sync, uses<Counter>(), args(arg<json::object_t>("patch")),
                   [](Counter& c, json::object_t patch) {
                       c.members += patch.size();
                       return orvanta::util::Result<json>::ok(nullptr);
                   });
    // A typed setting as the settings window saves it 600 ms after the last keystroke.
    const json patch = {{"patch", {{"companyProfile", std::string(2000, 'x')}, {"uiLang", "en"}}}};
    for (auto _ : state) {
        dispatcher.dispatch(PageCall{"settings", "store_set", patch},
                            [](orvanta::util::Result<json> r) { benchmark::DoNotOptimize(r); });
    }
}
BENCHMARK(BM_DispatchSyncPatch);

void BM_FindPage(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(find_page("/settings.html#company"));
        benchmark::DoNotOptimize(find_page("/shared/engine.js"));
    }
}
BENCHMARK(BM_FindPage);

void BM_AllowListCheck(benchmark::State& state) {
    const AllowList rules = allow_list(public_endpoints());
    for (auto _ : state) {
        benchmark::DoNotOptimize(url_allowed(rules, "https://dashscope-intl.aliyuncs.com/compatible-mode/v1/chat/completions"));
        benchmark::DoNotOptimize(url_allowed(rules, "https://api.deepl.com@evil.example/v2/translate"));
    }
}
BENCHMARK(BM_AllowListCheck);

}  // namespace
