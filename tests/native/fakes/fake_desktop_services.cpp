/*
 * Answers each desktop call from public containers that a test fills beforehand or reads
 * afterwards. Scripted errors are looked up first, so a failed write or notification leaves
 * nothing in the records.
 */
#include "fakes/fake_desktop_services.h"

namespace orvanta::fakes {

std::optional<std::filesystem::path> FakeDesktopServices::downloads_folder() { return downloads; }

std::optional<std::string> FakeDesktopServices::write_download(const std::filesystem::path& file,
                                                               std::string_view bytes) {
    // An empty optional means success; a second write to the same path replaces the first.
    if (auto error = write_errors.find(file); error != write_errors.end()) return error->second;
    files[file] = std::string(bytes);
    return std::nullopt;
}

void FakeDesktopServices::reveal_file(const std::filesystem::path& file) { revealed.push_back(file); }

void FakeDesktopServices::open_url(const std::string& url) { opened.push_back(url); }

std::optional<std::string> FakeDesktopServices::notify(const std::string& title, const std::string& body) {
    if (notify_error) return notify_error;
    notifications.emplace_back(title, body);
    return std::nullopt;
}

}  // namespace orvanta::fakes
