#pragma once
// Threads of the program on Linux: named threads (the name shows in ps, top and gdb) and
// the start-up's thread with a stack of a chosen size.
#include <cstddef>
#include <functional>

namespace orvanta::platform::linux_backend {

// Names the calling thread (15 characters at most are kept).
void name_this_thread(const char* name);

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it to end; false
// when the thread cannot be started.
bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace orvanta::platform::linux_backend
