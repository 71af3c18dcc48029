#pragma once
// The start-at-login entry as an XDG autostart desktop entry of the current user:
// <configuration folder>/autostart/<application identifier>.desktop, which every
// freedesktop session starts at login. The entry is in force when it exists, starts this
// executable with "--autostart", and is not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false as the desktops' start-up lists write it).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace orvanta::platform::linux_backend {

// One argument of an Exec key, quoted by the desktop-entry rules: always in double quotes,
// with ", `, $ and \ escaped by a backslash and % written as %%.
std::string desktop_exec_argument(std::string_view argument);

// A string value of a desktop entry with \, line feed, tab and carriage return escaped.
std::string desktop_string_value(std::string_view value);

// The Exec value (before string escaping) that starts `executable` with "--autostart".
std::string autostart_exec(const std::filesystem::path& executable);

// The whole entry file for `executable`.
std::string autostart_entry_text(const std::filesystem::path& executable);

// The executable named by the target of /proc/self/exe, without the kernel's " (deleted)".
std::filesystem::path executable_from_link(std::string target);

// This process's executable, as the kernel names it (/proc/self/exe); nothing when unknown.
std::optional<std::filesystem::path> own_executable();

class XdgAutostart final : public AutostartRegistrar {
public:
    // `folders` and `files` must outlive the registrar. The entry is written through
    // `files` (flushed sibling, then rename), so a crash never leaves half an entry.
    XdgAutostart(const Folders& folders, Files& files, std::filesystem::path executable);

    // <configuration folder>/autostart/<application identifier>.desktop, when the folder is known.
    std::optional<std::filesystem::path> entry_path() const;

    std::optional<bool> is_enabled() override;
    bool enable() override;
    bool disable() override;

private:
    const Folders& folders_;
    Files& files_;
    std::filesystem::path executable_;
};

}  // namespace orvanta::platform::linux_backend
