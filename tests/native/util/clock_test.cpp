/*
 * Starts a fake clock at 100, where 8000 slept plus 5 advanced must read 8105 with only the sleep
 * counted as slept, and checks that the steady clock does not run backwards between two reads.
 */
#include <gtest/gtest.h>

#include "fakes/fake_clock.h"

namespace {

TEST(FakeClock, SleepAdvancesWithoutWaiting) {
    orvanta::fakes::FakeClock clock(100);
    clock.sleep_ms(8'000);
    clock.advance(5);
    EXPECT_EQ(clock.now_ms(), 8'105u);
    EXPECT_EQ(clock.total_slept(), 8'000u);
}

TEST(SteadyClock, IsMonotonic) {
    auto& clock = orvanta::util::steady_clock();
    const auto a = clock.now_ms();
    EXPECT_LE(a, clock.now_ms());
}

}  // namespace
