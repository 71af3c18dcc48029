/*
 * Names threads and runs a function on a joined thread with a chosen stack size.
 */
#include "platform/linux/threads_posix.h"

#include <pthread.h>


namespace orvanta::platform::linux_backend {

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    // A size the system refuses stops the thread from being made, and the caller gets false
    // without `body` having run.
    const bool sized = pthread_attr_setstacksize(&attr, stack_bytes) == 0;
    pthread_t thread;
    const bool started =
        sized && pthread_create(
                     &thread, &attr,
                     [](void* data) -> void* {
                         (*static_cast<const std::function<void()>*>(data))();
                         return nullptr;
                     },
                     const_cast<std::function<void()>*>(&body)) == 0;
    pthread_attr_destroy(&attr);
    // `body` is passed by address, so it must outlive the thread; the join ensures that.
    if (started) pthread_join(thread, nullptr);
    return started;
}

}  // namespace orvanta::platform::linux_backend
