#pragma once
// The user's folders as the system reports them.
#include <filesystem>
#include <optional>

namespace orvanta::platform {

class Folders {
public:
    virtual ~Folders() = default;
    // The per-user folder for application settings that follow the user (the roaming
    // application-data folder; $XDG_CONFIG_HOME or ~/.config here). Absent when unknown.
    virtual std::optional<std::filesystem::path> config() const = 0;
    virtual std::filesystem::path temp() const = 0;
    // The per-user folder for sockets and other run-time files, private to the user.
    virtual std::optional<std::filesystem::path> runtime() const = 0;
};

}  // namespace orvanta::platform
