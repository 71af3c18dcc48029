#pragma once
// Time as the portable code sees it. Every delay rule (120 ms, 600 ms, 8 s, 20 s...) reads
// and waits through a Clock, so tests drive time with a fake instead of sleeping.
#include <cstdint>

namespace orvanta::util {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary origin.
    virtual std::uint64_t now_ms() const = 0;
    virtual void sleep_ms(std::uint64_t ms) = 0;
};

// The process clock: std::chrono::steady_clock and std::this_thread::sleep_for.
Clock& steady_clock();

}  // namespace orvanta::util
