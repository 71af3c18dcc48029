/*
 * Implements Clock on the standard library's monotonic clock and thread sleep, and hands out one
 * shared instance for the process.
 */
#include "util/clock.h"

#include <chrono>
#include <thread>

namespace orvanta::util {
namespace {

class SteadyClock final : public Clock {
public:
    std::uint64_t now_ms() const override {
        using namespace std::chrono;
        // Name lookup before :: ignores functions, so this is the std::chrono class, not this
        // namespace's steady_clock().
        return static_cast<std::uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void sleep_ms(std::uint64_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

}  // namespace

Clock& steady_clock() {
    static SteadyClock clock;  // stateless; lives for the whole process
    return clock;
}

}  // namespace orvanta::util
