#include "main/test_profile.h"

#include "main/environment.h"
#include "util/unicode.h"

namespace orvanta::main {

namespace {

bool kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::optional<std::string> test_profile_name(std::string_view value) {
    if (!util::is_valid_utf8(value)) return std::nullopt;
    std::string name;
    // Every byte of a character outside ASCII is 0x80 or above, so a byte-wise filter drops
    // such characters whole.
    for (char c : value) {
        if (kept(c)) name += c;
    }
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::filesystem::path> test_profile(const Environment& env) {
    if (!env.test_profile) return std::nullopt;
    auto name = test_profile_name(*env.test_profile);
    if (!name) return std::nullopt;
    return env.temp_folder / "orvanta-test-profiles" / *name;
}

bool prepare_test_profile_folder(const std::filesystem::path& folder, platform::Files& files) {
    const std::filesystem::path parent = folder.parent_path();
    if (!files.create_private_folder(parent) || !files.create_private_folder(folder)) return false;
    return files.owned_by_current_user(parent) && files.owned_by_current_user(folder);
}

}  // namespace orvanta::main
