#pragma once
// Paths made from and read as UTF-8 text. std::filesystem takes and gives narrow strings in
// the system's narrow encoding, which on Windows is the ANSI code page and not UTF-8, so
// text that came from a page or the store goes through char8_t.
#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta::util {

inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace orvanta::util
