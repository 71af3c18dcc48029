#include "platform/linux/desktop_services_linux.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libnotify/notify.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "main/identity.h"
#include "platform/linux/files_posix.h"

namespace orvanta::platform::linux_backend {
namespace {

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFreeText {
    void operator()(gchar* text) const { g_free(text); }
};
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using TextPtr = std::unique_ptr<gchar, GFreeText>;
template <class T>
using ObjectPtr = std::unique_ptr<T, GObjectUnref>;

std::string system_error_text(int code) { return std::system_category().message(code); }

// An environment path counts only when it is absolute.
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home_folder() {
    if (auto home = absolute_env("HOME")) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return std::filesystem::path(pw->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> config_folder(const std::filesystem::path& home) {
    if (auto config = absolute_env("XDG_CONFIG_HOME")) return config;
    return home / ".config";
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quoted value after KEY=, with backslash escapes taken literally.
std::optional<std::string> quoted_value(std::string_view rest) {
    if (rest.empty() || rest.front() != '"') return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') return value;
        if (c == '\\' && i + 1 < rest.size()) {
            value += rest[++i];
            continue;
        }
        value += c;
    }
    return std::nullopt;  // no closing quote
}

// The file-creation mode the user's umask allows (read from the kernel, because umask(2)
// can only be read by changing it, which would race other threads creating files).
mode_t ordinary_file_mode() {
    mode_t mask = 022;
    if (auto status = read_text("/proc/self/status")) {
        const auto at = status->find("Umask:");
        if (at != std::string::npos) mask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 6, nullptr, 8));
    }
    return static_cast<mode_t>(0666 & ~mask);
}

class TempFile {
public:
    explicit TempFile(const std::filesystem::path& folder) : path_((folder / ".orvanta-download-XXXXXX").string()) {
        fd_ = ::mkstemp(path_.data());
        created_ = fd_ >= 0;
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        // Only a file this object made is removed: after a failed mkstemp the template may
        // name someone else's file.
        if (created_ && !kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool kept_ = false;
};

// The program turns JavaScriptCore's JIT off for its own web processes through the
// environment (the WebKit shell); a browser started from here must not run without it.
constexpr const char* kOwnWebProcessOption = "JSC_useJIT";

// Starts `argv` without a shell and without waiting; GLib reaps it. False when it could
// not be started.
bool spawn_detached(const std::vector<std::string>& argv) {
    std::vector<gchar*> list;
    for (const auto& arg : argv) list.push_back(const_cast<gchar*>(arg.c_str()));
    list.push_back(nullptr);
    gchar** env = g_environ_unsetenv(g_get_environ(), kOwnWebProcessOption);
    GError* raw = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL);
    const gboolean started = g_spawn_async(nullptr, list.data(), env, flags, nullptr, nullptr, nullptr, &raw);
    g_strfreev(env);
    ErrorPtr error(raw);
    return started != FALSE;
}

bool is_executable(const std::filesystem::path& program) {
    return program.is_absolute() && ::access(program.c_str(), X_OK) == 0;
}

void open_with(const std::filesystem::path& opener, const std::string& target) {
    if (is_executable(opener) && spawn_detached({opener.string(), target})) return;
    // Without the opener, GIO asks the default handler itself.
    GAppLaunchContext* context = g_app_launch_context_new();
    g_app_launch_context_unsetenv(context, kOwnWebProcessOption);
    GError* raw = nullptr;
    if (g_str_has_prefix(target.c_str(), "/")) {
        TextPtr uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
        if (uri) g_app_info_launch_default_for_uri(uri.get(), context, &raw);
    } else {
        g_app_info_launch_default_for_uri(target.c_str(), context, &raw);
    }
    g_object_unref(context);
    ErrorPtr error(raw);
}

// What the D-Bus answer of ShowItems needs to fall back to the folder.
struct RevealRequest {
    std::filesystem::path opener;
    std::string folder;
};

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
    ErrorPtr error(raw);
    if (reply) {
        g_variant_unref(reply);
        return;
    }
    open_with(request->opener, request->folder);
}

bool notifications_ready() {
    if (notify_is_initted()) return true;
    return notify_init(std::string(main::app_identifier).c_str()) != FALSE;
}

}  // namespace

std::optional<std::filesystem::path> xdg_download_dir(std::string_view user_dirs, const std::filesystem::path& home) {
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
    std::optional<std::filesystem::path> found;
    std::size_t start = 0;
    while (start <= user_dirs.size()) {
        const auto end = std::min(user_dirs.find('\n', start), user_dirs.size());
        auto line = user_dirs.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with(key)) continue;
        auto value = quoted_value(line.substr(key.size()));
        if (!value) continue;
        // Later lines win, as in a shell that sources the file.
        if (*value == "$HOME") {
            found = home;
        } else if (value->starts_with("$HOME/")) {
            found = home / value->substr(6);
        } else if (value->starts_with("/")) {
            found = std::filesystem::path(*value);
        }
    }
    return found;
}

LinuxDesktopServices::LinuxDesktopServices(DesktopServicesOptions options) : options_(std::move(options)) {}

std::optional<std::filesystem::path> LinuxDesktopServices::downloads_folder() {
    const auto home = home_folder();
    if (!home) return std::nullopt;
    std::optional<std::filesystem::path> folder;
    if (auto config = config_folder(*home))
        if (auto text = read_text(*config / "user-dirs.dirs")) folder = xdg_download_dir(*text, *home);
    if (!folder) folder = *home / "Downloads";
    // A fresh account may not have it yet; a browser would make it too. When it cannot be
    // made, the write says why.
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    return folder;
}

std::optional<std::string> LinuxDesktopServices::write_download(const std::filesystem::path& file,
                                                                std::string_view bytes) {
    // A path holding a NUL would be cut short by the system and name another file.
    if (file.native().find('\0') != std::string::npos) return system_error_text(EINVAL);
    // No file name (an empty one): the target is the folder itself, which is no file to write.
    if (file.filename().empty()) return system_error_text(EISDIR);
    // Written beside the target and renamed over it, so a failed write (a full disk) never
    // leaves the user's earlier file half replaced.
    TempFile temp(file.parent_path());
    if (temp.fd() < 0) return system_error_text(errno);
    if (::fchmod(temp.fd(), ordinary_file_mode()) != 0 || !write_all(temp.fd(), bytes) || ::fsync(temp.fd()) != 0)
        return system_error_text(errno);
    if (!temp.close()) return system_error_text(errno);
    if (::rename(temp.path().c_str(), file.c_str()) != 0) return system_error_text(errno);
    temp.keep();
    return std::nullopt;
}

void LinuxDesktopServices::reveal_file(const std::filesystem::path& file) {
    auto request = std::make_unique<RevealRequest>(RevealRequest{options_.opener, file.parent_path().string()});
    GError* raw = nullptr;
    ObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr bus_error(raw);
    TextPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    if (!bus || !uri) {
        open_with(request->opener, request->folder);
        return;
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", uri.get());
    // Answered on the main loop; the program does not wait for the file manager.
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, on_show_items, request.release());
}

void LinuxDesktopServices::open_url(const std::string& url) { open_with(options_.opener, url); }

std::optional<std::string> LinuxDesktopServices::notify(const std::string& title, const std::string& body) {
    if (!notifications_ready()) return std::string("the notification service cannot be initialised");
    ObjectPtr<NotifyNotification> notification(notify_notification_new(title.c_str(), body.c_str(), nullptr));
    const std::string id(main::app_identifier);
    notify_notification_set_app_name(notification.get(), id.c_str());
    notify_notification_set_hint(notification.get(), "desktop-entry", g_variant_new_string(id.c_str()));
    GError* raw = nullptr;
    const gboolean shown = notify_notification_show(notification.get(), &raw);
    ErrorPtr error(raw);
    if (shown) return std::nullopt;
    return error && error->message ? std::string(error->message) : std::string("the notification was not shown");
}

}  // namespace orvanta::platform::linux_backend
