/*
 * Serves reads and writes from a map of paths to bytes, after consulting the scripted failure
 * sets. A failing call leaves the target's earlier content as it was. Replace and copy log their
 * target before any check, so retries can be counted too.
 */
#include "fakes/fake_files.h"

namespace orvanta::fakes {

std::optional<std::string> FakeFiles::read_file(const std::filesystem::path& path) {
    if (fail_read.contains(path)) return std::nullopt;
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
}

bool FakeFiles::replace_file(const std::filesystem::path& path, std::string_view bytes) {
    replaced.push_back(path);
    // No folder to write into: it could not be made, or a file stands in its place.
    if (fail_folder.contains(path.parent_path()) || files.contains(path.parent_path())) return false;
    if (fail_replace.contains(path)) return false;
    // The new bytes land in the sibling while the target keeps its old content, so a caller can
    // meet both afterwards.
    if (fail_rename.contains(path)) {
        files[platform::temporary_sibling(path)] = std::string(bytes);
        return false;
    }
    files[path] = std::string(bytes);
    return true;
}

bool FakeFiles::create_private_folder(const std::filesystem::path& path) {
    if (fail_folder.contains(path) || files.contains(path)) return false;
    folders.insert(path);
    return true;
}

bool FakeFiles::append_line(const std::filesystem::path& path, std::string_view line) {
    if (fail_append.contains(path)) return false;
    // The first append creates the file, and the newline is added here, so callers pass the line
    // without one.
    files[path] += std::string(line) + "\n";
    return true;
}

bool FakeFiles::owned_by_current_user(const std::filesystem::path& folder) {
    // A folder nobody created is not owned either.
    return folders.contains(folder) && !unowned_folders.contains(folder);
}

bool FakeFiles::copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    copied.push_back(to);
    const auto it = files.find(from);
    if (fail_copy.contains(to) || it == files.end()) return false;
    files[to] = it->second;
    return true;
}

std::string FakeFiles::content(const std::filesystem::path& path) const {
    const auto it = files.find(path);
    return it == files.end() ? "<missing>" : it->second;
}

}  // namespace orvanta::fakes
