// The conversation memory at its largest (30 messages of 2,000 characters in several groups
// and scripts): recording and building a reply's context, which the toolbar does while it
// holds the memory's lock.
#include <benchmark/benchmark.h>

#include <string>

#include "memory/conversation_memory.h"
#include "memory/script.h"

namespace {

using orvanta::memory::ConversationMemory;
using orvanta::memory::Side;
constexpr orvanta::platform::WindowId chat{7};

std::string message(int i) {
    const char* words[] = {"hello there ", "привет как ", "你好朋友们 ", "مرحبا بك "};
    std::string out = std::to_string(i) + " ";
    while (out.size() < 6000) out += words[i % 4];
    return out;
}

ConversationMemory full_memory() {
    ConversationMemory m;
    for (int i = 0; i < 30; ++i) {
        if (i % 5 == 0) m.advance_group(chat);
        m.record(chat, message(i), i % 3 == 0 ? Side::us : Side::customer, 100 + i);
    }
    return m;
}

void BM_ContextOfAFullMemory(benchmark::State& state) {
    auto m = full_memory();
    for (auto _ : state) benchmark::DoNotOptimize(orvanta::memory::memory_to_json(m.context(chat, 200)));
}
BENCHMARK(BM_ContextOfAFullMemory);

void BM_RecordIntoAFullMemory(benchmark::State& state) {
    auto m = full_memory();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(m.record(chat, message(100 + (i++ % 40)), Side::customer, 200));
}
BENCHMARK(BM_RecordIntoAFullMemory);

void BM_DominantScriptOfALongMessage(benchmark::State& state) {
    const auto text = message(2);
    for (auto _ : state) benchmark::DoNotOptimize(orvanta::memory::dominant_script(text));
}
BENCHMARK(BM_DominantScriptOfALongMessage);

}  // namespace
