#include "platform/linux/autostart_xdg.h"

#include <glib.h>

#include <memory>
#include <system_error>

#include "main/identity.h"

namespace orvanta::platform::linux_backend {
namespace {

constexpr const char* entry_group = "Desktop Entry";

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct GFreeString {
    void operator()(gchar* text) const { g_free(text); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;
using GString_ = std::unique_ptr<gchar, GFreeString>;

// A boolean key; `fallback` when it is missing or not a boolean.
bool boolean_key(GKeyFile* file, const char* key, bool fallback) {
    GError* error = nullptr;
    const gboolean value = g_key_file_get_boolean(file, entry_group, key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value != FALSE;
}

// Whether an entry's text puts it in force for `exec`. A file that does not parse as a
// desktop entry is ignored by the session, so it is not in force either.
bool entry_in_force(const std::string& text, const std::string& exec) {
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) return false;
    if (boolean_key(file.get(), "Hidden", false)) return false;
    if (!boolean_key(file.get(), "X-GNOME-Autostart-enabled", true)) return false;
    GString_ value(g_key_file_get_string(file.get(), entry_group, "Exec", nullptr));
    return value && exec == value.get();
}

}  // namespace

std::string desktop_exec_argument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string desktop_string_value(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string autostart_exec(const std::filesystem::path& executable) {
    return desktop_exec_argument(executable.string()) + " " + std::string(main::autostart_argument);
}

std::string autostart_entry_text(const std::filesystem::path& executable) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + std::string(main::product_name) + "\n";
    text += "Comment=" + desktop_string_value(main::short_description) + "\n";
    text += "Exec=" + desktop_string_value(autostart_exec(executable)) + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

std::filesystem::path executable_from_link(std::string target) {
    // After an upgrade replaced the running file the kernel adds this mark; the entry must
    // name the new file at the same place.
    constexpr std::string_view replaced = " (deleted)";
    if (target.ends_with(replaced)) target.resize(target.size() - replaced.size());
    return target;
}

std::optional<std::filesystem::path> own_executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return std::nullopt;
    return executable_from_link(path.string());
}

XdgAutostart::XdgAutostart(const Folders& folders, Files& files, std::filesystem::path executable)
    : folders_(folders), files_(files), executable_(std::move(executable)) {}

std::optional<std::filesystem::path> XdgAutostart::entry_path() const {
    auto config = folders_.config();
    if (!config) return std::nullopt;
    return *config / "autostart" / (std::string(main::app_identifier) + ".desktop");
}

std::optional<bool> XdgAutostart::is_enabled() {
    const auto path = entry_path();
    if (!path) return std::nullopt;
    std::error_code error;
    const auto status = std::filesystem::status(*path, error);
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (error) return std::nullopt;
    const auto text = files_.read_file(*path);
    if (!text) return std::nullopt;
    return entry_in_force(*text, autostart_exec(executable_));
}

bool XdgAutostart::enable() {
    const auto path = entry_path();
    if (!path) return false;
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    if (error) return false;
    return files_.replace_file(*path, autostart_entry_text(executable_));
}

bool XdgAutostart::disable() {
    const auto path = entry_path();
    if (!path) return false;
    std::error_code error;
    std::filesystem::remove(*path, error);
    return !error;
}

}  // namespace orvanta::platform::linux_backend
