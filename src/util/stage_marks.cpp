#include "util/stage_marks.h"

#ifdef ORVANTA_TESTING
#include <chrono>

namespace orvanta::util {
namespace {

// Process-wide by nature: the stages happen on different threads of one process.
std::array<std::atomic<std::int64_t>, static_cast<std::size_t>(Stage::count_)> stamps{};

}  // namespace

std::int64_t stage_stamp(Stage s) { return stamps[static_cast<std::size_t>(s)].load(std::memory_order_relaxed); }

void mark_stage(Stage s) {
    // The wall clock, because the pages and the benchmark stamp with it too.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    std::int64_t unset = 0;
    stamps[static_cast<std::size_t>(s)].compare_exchange_strong(unset, now, std::memory_order_relaxed);
}

void clear_stages() {
    for (auto& s : stamps) s.store(0, std::memory_order_relaxed);
}

}  // namespace orvanta::util
#endif
