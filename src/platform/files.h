#pragma once
// The file operations that need the operating system. Portable code (the store, the debug
// log, the test-profile check) reaches the disk only through this interface, so it can be
// tested against an in-memory fake and ported by writing one backend file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

class Files {
public:
    virtual ~Files() = default;

    // The whole content of a file as bytes; nothing when it is missing or cannot be read.
    virtual std::optional<std::string> read_file(const std::filesystem::path& path) = 0;

    // Replaces the file's content all at once: the bytes go to the sibling with the
    // extension "tmp" (settings.json -> settings.tmp), which is flushed to disk and renamed
    // over the target; then the folder entry is flushed. The file is private to the user.
    // False when a step failed; the target then keeps its old content.
    virtual bool replace_file(const std::filesystem::path& path, std::string_view bytes) = 0;

    // Creates the folder (and missing parents) readable only by the current user. An
    // existing folder is accepted and made private. False when it cannot be created.
    virtual bool create_private_folder(const std::filesystem::path& path) = 0;

    // Appends the text and one line feed to the file, creating it private to the user. A
    // symbolic link at the path is refused, so nobody can point the write elsewhere.
    virtual bool append_line(const std::filesystem::path& path, std::string_view line) = 0;

    // True when the path is a real folder (not a link) owned by the current user.
    virtual bool owned_by_current_user(const std::filesystem::path& folder) = 0;

    // Copies a file to another path, replacing it; the copy is private to the user.
    virtual bool copy_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

// The sibling through which replace_file writes: the path with its extension made "tmp".
inline std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    std::filesystem::path sibling = path;
    sibling.replace_extension("tmp");
    return sibling;
}

}  // namespace orvanta::platform
