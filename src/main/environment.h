#pragma once
// What the process was started with, read once at start-up so that deeper code never looks
// at the environment itself: the command line and the variables the program knows.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::main {

struct Environment {
    std::vector<std::string> arguments;        // the program path first
    std::optional<std::string> test_profile;   // OV_TEST_PROFILE, when set
    bool debug = false;                        // OV_DEBUG exists, whatever its value
    std::optional<std::string> test_services;  // OV_TEST_SERVICES (honoured by testing builds)
    std::optional<std::string> test_ca;        // OV_TEST_CA (honoured by testing builds)
    std::filesystem::path temp_folder;         // the user's temporary folder
};

// Reads the process's arguments and variables; `temp_folder` comes from the platform.
Environment read_environment(int argc, const char* const* argv, std::filesystem::path temp_folder);

// True when one argument, the program path included, is exactly "--autostart".
bool started_by_autostart(const Environment& env);

}  // namespace orvanta::main
