#pragma once
// Threads of the program on Windows: named threads (the name shows in debuggers and crash
// dumps) and the start-up's thread with a stack of a chosen size.
#include <cstddef>
#include <functional>

namespace orvanta::platform::windows_backend {

// Names the calling thread.
void name_this_thread(const char* name);

// Runs `body` on a new thread that reserves `stack_bytes` of stack and waits for it to end;
// false when the thread cannot be started.
bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace orvanta::platform::windows_backend
