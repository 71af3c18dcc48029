#pragma once
// The desktop services on a freedesktop desktop: Downloads from the XDG user folders,
// the file manager asked over D-Bus (org.freedesktop.FileManager1.ShowItems) with the
// folder opened by xdg-open when none answers, addresses opened by xdg-open, and
// notifications through libnotify under the application identifier.
//
// Programs are started by absolute path with an argument vector, never through a shell, so
// no character of a path or address can change what runs.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop_services.h"

namespace orvanta::platform::linux_backend {

struct DesktopServicesOptions {
    // The program that opens addresses and folders with the user's default application.
    std::filesystem::path opener = "/usr/bin/xdg-open";
};

// The Downloads folder named by the text of user-dirs.dirs (XDG_DOWNLOAD_DIR="$HOME/..." or
// an absolute path); nothing when the text names none or names a relative one.
std::optional<std::filesystem::path> xdg_download_dir(std::string_view user_dirs, const std::filesystem::path& home);

class LinuxDesktopServices final : public DesktopServices {
public:
    explicit LinuxDesktopServices(DesktopServicesOptions options = {});

    std::optional<std::filesystem::path> downloads_folder() override;
    std::optional<std::string> write_download(const std::filesystem::path& file, std::string_view bytes) override;
    void reveal_file(const std::filesystem::path& file) override;
    void open_url(const std::string& url) override;
    std::optional<std::string> notify(const std::string& title, const std::string& body) override;

private:
    DesktopServicesOptions options_;
};

}  // namespace orvanta::platform::linux_backend
