#pragma once
// The file operations on POSIX systems: private folders (0700) and files (0600), replace
// through a flushed sibling and rename, no-follow appends.
#include <string_view>

#include "platform/files.h"

namespace orvanta::platform::linux_backend {

class PosixFiles final : public Files {
public:
    std::optional<std::string> read_file(const std::filesystem::path& path) override;
    bool replace_file(const std::filesystem::path& path, std::string_view bytes) override;
    bool create_private_folder(const std::filesystem::path& path) override;
    bool append_line(const std::filesystem::path& path, std::string_view line) override;
    bool owned_by_current_user(const std::filesystem::path& folder) override;
    bool copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
};

// Writes all of bytes to fd, going on after partial writes and interruptions.
bool write_all(int fd, std::string_view bytes);

}  // namespace orvanta::platform::linux_backend
