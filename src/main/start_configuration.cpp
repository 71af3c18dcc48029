#include "main/start_configuration.h"

#include "main/page_table.h"
#include "main/security_policy.h"

namespace orvanta::main {

util::Result<StartConfiguration> build_start_configuration(const Environment& env, platform::Files& files) {
    auto endpoints = resolve_endpoints(env, files);
    if (!endpoints) return util::Result<StartConfiguration>::fail(endpoints.error);
    StartConfiguration config;
    config.endpoints = std::move(*endpoints.value);
    config.allow = allow_list(config.endpoints);
    config.security_policy = page_security_policy(page_script_hashes());
    config.endpoints_script = endpoints_page_script(config.endpoints);
    return util::Result<StartConfiguration>::ok(std::move(config));
}

StartConfigurationOutcome make_start_configuration(const Environment& env, platform::Files& files,
                                                   const StackRunner& run_with_stack) {
    StartConfigurationOutcome outcome;
    outcome.thread_started = run_with_stack(start_configuration_stack, [&] {
        outcome.configuration = build_start_configuration(env, files);
    });
    return outcome;
}

StartConfiguration start_configuration_or_stop(const Environment& env, platform::Files& files,
                                               const StackRunner& run_with_stack, const ErrorWriter& write_error) {
    auto made = make_start_configuration(env, files, run_with_stack);
    if (!made.thread_started) {
        write_error("orvanta: cannot start the configuration thread\n");
        stop_process(1);
    }
    if (!made.configuration) stop_start(write_error, made.configuration.error);
    return std::move(*made.configuration.value);
}

}  // namespace orvanta::main
