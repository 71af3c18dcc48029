// Decoding what pages send: the largest regular call is the translation cache written back
// whole (up to 3,000 entries). Compared with nlohmann's plain parse to show the cost of the
// surrogate-tolerant pass.
#include <benchmark/benchmark.h>

#include "util/json_reader.h"

namespace {

std::string cache_call_text() {
    nlohmann::json cache = nlohmann::json::object();
    for (int i = 0; i < 3000; ++i) {
        cache["deepl|EN-US|h" + std::to_string(i)] = {{"t", "Translated text \u4e2d\u6587 number " + std::to_string(i)},
                                                        {"at", 1700000000000 + i}};
    }
    return nlohmann::json{{"k", "invoke"}, {"cmd", "store_set"}, {"args", {{"patch", {{"qzebCache", cache}}}}}}.dump();
}

void BM_ParsePageJson(benchmark::State& state) {
    const std::string text = cache_call_text();
    for (auto _ : state) benchmark::DoNotOptimize(orvanta::util::parse_page_json(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParsePageJson);

void BM_ParsePlainNlohmann(benchmark::State& state) {
    const std::string text = cache_call_text();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text, nullptr, false));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParsePlainNlohmann);

}  // namespace
