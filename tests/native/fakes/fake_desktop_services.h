#pragma once
// Desktop services in memory: a Downloads folder that can be absent, written files keyed by
// path, paths whose write fails with a given error text, and a record of every reveal, URL
// and notification.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_services.h"

namespace orvanta::fakes {

class FakeDesktopServices : public platform::DesktopServices {
public:
    std::optional<std::filesystem::path> downloads = std::filesystem::path("/home/user/Downloads");
    std::map<std::filesystem::path, std::string> files;
    // Writes to these paths fail with this text.
    std::map<std::filesystem::path, std::string> write_errors;
    // When set, every notification fails with this text.
    std::optional<std::string> notify_error;

    std::vector<std::filesystem::path> revealed;
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::string>> notifications;

    std::optional<std::filesystem::path> downloads_folder() override;
    std::optional<std::string> write_download(const std::filesystem::path& file, std::string_view bytes) override;
    void reveal_file(const std::filesystem::path& file) override;
    void open_url(const std::string& url) override;
    std::optional<std::string> notify(const std::string& title, const std::string& body) override;
};

}  // namespace orvanta::fakes
