#pragma once
// The pages embedded in the program: every file of the page folder under its path ("/" and
// the file's path in the folder, e.g. "/shared/engine.js"), made at build time. Nothing is
// read from an installation folder at run time.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::main {

struct PageFile {
    std::string_view path;
    std::string_view bytes;
    std::string_view sha256;  // base64 of the SHA-256 digest of the bytes
};

// Every embedded file, sorted by path.
std::span<const PageFile> page_files();

// The file a request for `path` is served from. The query and the fragment are not part of
// the lookup ("/settings.html#company" is "/settings.html"); an unknown path is nothing.
std::optional<PageFile> find_page(std::string_view path);

// The content type a file is answered with, by its extension.
std::string_view content_type(std::string_view path);

// The script-src sources for the page scripts: "'sha256-<digest>'" for each embedded .js.
std::vector<std::string> page_script_hashes();

}  // namespace orvanta::main
