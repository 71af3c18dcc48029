/*
 * Looks folders up afresh on each call and keeps no state: config() falls back to the home
 * directory, temp() to a fixed path, while runtime() stays absent without a usable variable.
 */
#include "platform/linux/xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace orvanta::platform::linux_backend {
namespace {

// An environment path counts only when it is absolute (relative values are to be ignored).
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> home() {
    if (auto h = absolute_env("HOME")) return h;
    // Reached when HOME is unset, empty or relative; the path copies pw_dir, whose static storage
    // a later getpwuid may overwrite.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return std::filesystem::path(pw->pw_dir);
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> XdgFolders::config() const {
    if (auto c = absolute_env("XDG_CONFIG_HOME")) return c;
    // A relative XDG_CONFIG_HOME=conf with HOME=/home/u gives /home/u/.config.
    if (auto h = home()) return *h / ".config";
    return std::nullopt;
}

std::filesystem::path XdgFolders::temp() const {
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    // A TMPDIR that names no directory sets ec instead of throwing.
    return ec ? std::filesystem::path("/tmp") : path;
}

std::optional<std::filesystem::path> XdgFolders::runtime() const {
    return absolute_env("XDG_RUNTIME_DIR");
}

}  // namespace orvanta::platform::linux_backend
