#pragma once
// In-memory file system for store and log tests: files are byte strings keyed by path,
// every successful or failed operation is recorded in order, and any path can be made to
// fail the way a real disk does: reading, making the folder (also when a file stands where
// the folder should be), appending, writing the temporary sibling, or the rename after it
// (which leaves the sibling behind).
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace orvanta::fakes {

class FakeFiles : public platform::Files {
public:
    std::map<std::filesystem::path, std::string> files;
    std::set<std::filesystem::path> folders;
    std::set<std::filesystem::path> unowned_folders;

    // Paths whose read / replace / copy / folder creation / append fails.
    std::set<std::filesystem::path> fail_read;
    std::set<std::filesystem::path> fail_replace;  // the sibling cannot be written
    std::set<std::filesystem::path> fail_rename;   // written, but not renamed: the sibling stays
    std::set<std::filesystem::path> fail_copy;
    std::set<std::filesystem::path> fail_folder;
    std::set<std::filesystem::path> fail_append;

    // Every replace_file and copy_file target, in call order (failed ones included).
    std::vector<std::filesystem::path> replaced;
    std::vector<std::filesystem::path> copied;

    std::optional<std::string> read_file(const std::filesystem::path& path) override;
    bool replace_file(const std::filesystem::path& path, std::string_view bytes) override;
    bool create_private_folder(const std::filesystem::path& path) override;
    bool append_line(const std::filesystem::path& path, std::string_view line) override;
    bool owned_by_current_user(const std::filesystem::path& folder) override;
    bool copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override;

    // The file's bytes, or "<missing>".
    std::string content(const std::filesystem::path& path) const;
};

}  // namespace orvanta::fakes
