#pragma once
// The file operations on Windows. Files and folders made here inherit the access rules of
// the user's profile folder they live in (the user, SYSTEM and administrators), which is
// what "private to the user" means on Windows; replace goes through a flushed sibling and
// a write-through rename; appends refuse a reparse point (a symbolic link or junction).
#include "platform/files.h"

namespace orvanta::platform::windows_backend {

class Win32Files final : public Files {
public:
    std::optional<std::string> read_file(const std::filesystem::path& path) override;
    bool replace_file(const std::filesystem::path& path, std::string_view bytes) override;
    bool create_private_folder(const std::filesystem::path& path) override;
    bool append_line(const std::filesystem::path& path, std::string_view line) override;
    bool owned_by_current_user(const std::filesystem::path& folder) override;
    bool copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
};

// Writes all of bytes to an open file handle; false on any failed write.
bool write_all(void* file, std::string_view bytes);

}  // namespace orvanta::platform::windows_backend
