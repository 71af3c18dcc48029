// The start-up's threads on Linux: the stack the configuration thread really gets, and the
// name a thread of the setup carries.
#include <pthread.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "main/desktop_steps.h"
#include "platform/linux/threads_posix.h"

namespace orvanta::platform::linux_backend {
namespace {

TEST(Threads, RunWithStackWaitsForABodyOnAThreadWithThatStack) {
    constexpr std::size_t eight_mib = 8u * 1024u * 1024u;
    std::size_t stack = 0;
    std::thread::id ran_on;
    // The call must block until the body has returned: the lambda writes `ran_on` and `stack` by
    // reference, and the checks below read them with no other synchronisation.
    ASSERT_TRUE(run_with_stack(eight_mib, [&] {
        ran_on = std::this_thread::get_id();
        pthread_attr_t attr;
        // Inside a lambda this ASSERT leaves only the lambda; `stack` then stays 0 and the size
        // check below fails too.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }));
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_GE(stack, eight_mib);
}

TEST(Threads, SpawnedThreadCarriesItsName) {
    std::mutex m;
    std::condition_variable cv;
    std::string name;
    ASSERT_TRUE(main::named_thread_spawner(name_this_thread)("ov-flow", [&] {
        // Linux thread names hold at most 15 characters plus the terminating zero, so 16 bytes
        // always suffice.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        std::lock_guard lock(m);
        name = buffer;
        cv.notify_all();
    }));
    std::unique_lock lock(m);
    // The predicate covers a thread that set the name before this wait began; its notification
    // would otherwise be missed.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return !name.empty(); }));
    EXPECT_EQ(name, "ov-flow");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
