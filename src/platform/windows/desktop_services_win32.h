#pragma once
// The desktop services on Windows: the Downloads known folder, a download written beside
// its target and moved over it, Explorer showing a saved file selected (by its absolute
// path), and addresses opened with the user's URL handler. Notifications are shown by the
// tray icon (a balloon), which the window shell owns: until one is attached, notify answers
// that there is no notification service.
#include <functional>
#include <mutex>

#include "platform/desktop_services.h"

namespace orvanta::platform::windows_backend {

// Explorer's command line that shows the file selected: /select,"<absolute path>".
std::wstring explorer_select_arguments(const std::filesystem::path& file);

using NotifySink = std::function<std::optional<std::string>(const std::string& title, const std::string& body)>;

class Win32DesktopServices final : public DesktopServices {
public:
    std::optional<std::filesystem::path> downloads_folder() override;
    std::optional<std::string> write_download(const std::filesystem::path& file, std::string_view bytes) override;
    void reveal_file(const std::filesystem::path& file) override;
    void open_url(const std::string& url) override;
    std::optional<std::string> notify(const std::string& title, const std::string& body) override;

    // The tray icon's balloon, once the tray exists.
    void set_notify_sink(NotifySink sink);

private:
    std::mutex mu_;
    NotifySink sink_;
};

}  // namespace orvanta::platform::windows_backend
