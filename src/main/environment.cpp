#include "main/environment.h"

#include <cstdlib>

#include "main/identity.h"

namespace orvanta::main {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

Environment read_environment(int argc, const char* const* argv, std::filesystem::path temp_folder) {
    Environment env;
    for (int i = 0; i < argc; ++i) {
        if (argv[i]) env.arguments.emplace_back(argv[i]);
    }
    env.test_profile = variable("OV_TEST_PROFILE");
    env.debug = variable("OV_DEBUG").has_value();
    env.test_services = variable("OV_TEST_SERVICES");
    env.test_ca = variable("OV_TEST_CA");
    env.temp_folder = std::move(temp_folder);
    return env;
}

bool started_by_autostart(const Environment& env) {
    // Compared byte for byte: an argument that is not valid text can never be equal.
    for (const auto& argument : env.arguments) {
        if (argument == autostart_argument) return true;
    }
    return false;
}

}  // namespace orvanta::main
