#pragma once
// A clock that only moves when told to. sleep_ms advances it at once, so code that waits
// runs through its delays without real sleeping; tests can also advance it by hand.
#include <atomic>
#include <cstdint>

#include "util/clock.h"

namespace orvanta::fakes {

class FakeClock final : public util::Clock {
public:
    explicit FakeClock(std::uint64_t start_ms = 1'000'000) : now_(start_ms) {}
    std::uint64_t now_ms() const override { return now_.load(); }
    void sleep_ms(std::uint64_t ms) override {
        now_ += ms;
        slept_ += ms;
    }
    void advance(std::uint64_t ms) { now_ += ms; }
    std::uint64_t total_slept() const { return slept_.load(); }

private:
    std::atomic<std::uint64_t> now_;
    std::atomic<std::uint64_t> slept_{0};
};

}  // namespace orvanta::fakes
