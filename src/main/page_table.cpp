#include "main/page_table.h"

#include <algorithm>

namespace orvanta::main {

namespace generated {
// Defined in the source that the build generates from the page folder.
extern const PageFile page_files[];
extern const std::size_t page_file_count;
}  // namespace generated

namespace {

std::string_view extension_of(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

}  // namespace

std::span<const PageFile> page_files() { return {generated::page_files, generated::page_file_count}; }

std::optional<PageFile> find_page(std::string_view path) {
    path = path.substr(0, path.find_first_of("?#"));
    auto files = page_files();
    auto it = std::lower_bound(files.begin(), files.end(), path,
                               [](const PageFile& file, std::string_view p) { return file.path < p; });
    if (it == files.end() || it->path != path) return std::nullopt;
    return *it;
}

std::string_view content_type(std::string_view path) {
    struct Type {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Type types[] = {
        {"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},   {"json", "application/json"},
        {"png", "image/png"},                 {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},              {"woff2", "font/woff2"},
    };
    std::string_view extension = extension_of(path.substr(0, path.find_first_of("?#")));
    for (const auto& t : types) {
        if (t.extension == extension) return t.type;
    }
    return "application/octet-stream";
}

std::vector<std::string> page_script_hashes() {
    std::vector<std::string> hashes;
    for (const auto& file : page_files()) {
        if (extension_of(file.path) == "js") hashes.push_back("'sha256-" + std::string(file.sha256) + "'");
    }
    return hashes;
}

}  // namespace orvanta::main
