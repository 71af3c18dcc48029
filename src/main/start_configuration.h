#pragma once
// The configuration the window shell is built with: the endpoint table, the HTTP allow-list
// made from it, the pages' security policy and the script that gives the pages the service
// bases. Made once at start-up on a thread of its own and awaited.
#include <cstddef>
#include <functional>
#include <string>

#include "main/allow_list.h"
#include "main/endpoints.h"
#include "main/environment.h"
#include "main/start.h"
#include "platform/files.h"
#include "util/result.h"

namespace orvanta::main {

struct StartConfiguration {
    EndpointTable endpoints;
    AllowList allow;
    std::string security_policy;
    std::string endpoints_script;
};

// The stack of the configuration thread: 8 MiB, the room a Linux main thread has by default.
// The configuration needs far less: measured on a painted stack it takes about 10 KiB, and
// 25 KiB with a test override file (nlohmann's parser keeps its nesting on the heap, so a
// deeply nested file costs no more). The thread is kept so that the configuration has the
// same fixed room on every system and never depends on the main thread's stack, which
// the executable sets: orvanta.exe's main thread gets the PE header's reserve, 2 MiB with
// the GNU linker (1 MiB with Microsoft's). Anything built in place later (generated tables,
// a larger override) then has the same limit on both systems.
inline constexpr std::size_t start_configuration_stack = 8u * 1024u * 1024u;

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it to end; false
// when the thread cannot be started (then `body` has not run). Each backend provides one.
using StackRunner = std::function<bool(std::size_t stack_bytes, const std::function<void()>& body)>;

// The configuration, made on the calling thread. Fails only when a test override of the
// endpoints is given and unusable.
util::Result<StartConfiguration> build_start_configuration(const Environment& env, platform::Files& files);

struct StartConfigurationOutcome {
    bool thread_started = false;
    util::Result<StartConfiguration> configuration;  // set when the thread ran
};

// build_start_configuration on a thread of `start_configuration_stack` bytes, awaited.
StartConfigurationOutcome make_start_configuration(const Environment& env, platform::Files& files,
                                                   const StackRunner& run_with_stack);

// The configuration as the start-up takes it, or the process stops: with a line of its own
// when the thread cannot be started, with the start failure line for an unusable override.
StartConfiguration start_configuration_or_stop(const Environment& env, platform::Files& files,
                                               const StackRunner& run_with_stack, const ErrorWriter& write_error);

}  // namespace orvanta::main
