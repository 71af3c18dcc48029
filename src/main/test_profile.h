#pragma once
// The test profile: `OV_TEST_PROFILE` moves the data folder into the temporary folder, turns
// the single-instance guard off and leaves the start-at-login entry alone. Only A-Z, a-z,
// digits and "-" of the value count, so the value can never name a path of its own.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvanta::main {

struct Environment;

// The characters of `value` that may appear in a profile's folder name, in their order.
// Nothing when the value is not valid UTF-8 or keeps no character.
std::optional<std::string> test_profile_name(std::string_view value);

// <temporary folder>/orvanta-test-profiles/<name>, or nothing without a usable profile.
// Creates nothing.
std::optional<std::filesystem::path> test_profile(const Environment& env);

// Creates the profile folder and its parent private to the user (mode 0700) and checks that
// both are real folders owned by the current user: the temporary folder is shared, so
// another user could have made them first. False when the folder must not be used.
bool prepare_test_profile_folder(const std::filesystem::path& folder, platform::Files& files);

}  // namespace orvanta::main
