#pragma once
// The start-at-login entry as the value "Orvanta" under the current user's
// Software\Microsoft\Windows\CurrentVersion\Run, holding the quoted executable path and
// "--autostart". The entry is in force when the value starts this executable and the
// user has not switched it off in the system's start-up list (the value of the same name
// under Explorer\StartupApproved\Run, whose first byte is odd while switched off).
#include <filesystem>
#include <optional>
#include <string>

#include "platform/autostart.h"

namespace orvanta::platform::windows_backend {

// The Run value's command: the path in double quotes, then " --autostart".
std::wstring autostart_command(const std::filesystem::path& executable);

// The first byte of a StartupApproved value says switched off when it is odd (3 as the
// Task Manager writes it); a missing or empty value is not switched off.
bool startup_approved_says_off(const std::optional<std::string>& value);

struct AutostartKeys {
    std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    std::wstring approved = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    std::wstring value_name = L"Orvanta";
};

class RunKeyAutostart final : public AutostartRegistrar {
public:
    // `keys` under HKEY_CURRENT_USER; tests name keys of their own.
    explicit RunKeyAutostart(std::filesystem::path executable, AutostartKeys keys = {});

    std::optional<bool> is_enabled() override;
    // Writes the Run value and clears a switched-off mark, so the entry is in force again.
    bool enable() override;
    bool disable() override;

private:
    std::filesystem::path executable_;
    AutostartKeys keys_;
};

// This process's executable (GetModuleFileNameW); nothing when unknown.
std::optional<std::filesystem::path> own_executable();

}  // namespace orvanta::platform::windows_backend
