// The start-up's thread on Windows: the stack the configuration thread really reserves.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/windows/threads_win32.h"

namespace orvanta::platform::windows_backend {
namespace {

TEST(Threads, RunWithStackWaitsForABodyOnAThreadWithThatReserve) {
    constexpr std::size_t eight_mib = 8u * 1024u * 1024u;
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    DWORD thread = 0;
    ASSERT_TRUE(run_with_stack(eight_mib, [&] {
        thread = GetCurrentThreadId();
        GetCurrentThreadStackLimits(&low, &high);
    }));
    EXPECT_NE(thread, GetCurrentThreadId());
    EXPECT_GE(high - low, eight_mib);

    // The main thread has only what the executable's header reserves.
    GetCurrentThreadStackLimits(&low, &high);
    EXPECT_LT(high - low, eight_mib);
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
