#pragma once
// The small desktop services that pages cannot reach from their webview: the user's
// Downloads folder, showing a saved file in the file manager, opening an address in the
// default browser and showing a desktop notification. Called on the main thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // The user's Downloads folder (created when it is configured but missing); nothing when
    // it cannot be found.
    virtual std::optional<std::filesystem::path> downloads_folder() = 0;

    // Writes `bytes` as the complete new content of the file, creating it or replacing what
    // was there. Nothing on success, else the system's error text; a failed write leaves an
    // existing file as it was.
    virtual std::optional<std::string> write_download(const std::filesystem::path& file,
                                                      std::string_view bytes) = 0;

    // Shows the file selected in the file manager. Does not wait; a failure is ignored.
    virtual void reveal_file(const std::filesystem::path& file) = 0;

    // Opens the address in the user's default browser. Does not wait; a failure is ignored.
    virtual void open_url(const std::string& url) = 0;

    // Shows a notification with this title and body, attributed to the program. Nothing on
    // success, else the notification service's error text. Does not wait for the user.
    virtual std::optional<std::string> notify(const std::string& title, const std::string& body) = 0;
};

}  // namespace orvanta::platform
