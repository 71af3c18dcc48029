#include "main/save_download.h"

#include <algorithm>
#include <array>

#include "util/utf8_path.h"

namespace orvanta::main {
namespace {

bool is_forbidden_char(char c) {
    constexpr std::string_view forbidden = "\\/:*?\"<>|";
    return forbidden.find(c) != std::string_view::npos;
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

// Names that Windows opens as a device whatever the folder and extension. Kept on every
// system so a name means the same file everywhere.
bool is_device_name(std::string_view stem) {
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (auto device : plain)
        if (equals_ignoring_ascii_case(stem, device)) return true;
    static constexpr std::array<std::string_view, 2> numbered = {"COM", "LPT"};
    // COM0-COM9, LPT0-LPT9 and the superscript digits 1, 2 and 3 (UTF-8).
    static constexpr std::array<std::string_view, 13> suffixes = {"0", "1", "2", "3", "4", "5", "6",
                                                                  "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    for (auto prefix : numbered) {
        if (stem.size() < prefix.size() || !equals_ignoring_ascii_case(stem.substr(0, prefix.size()), prefix)) continue;
        const auto rest = stem.substr(prefix.size());
        for (auto suffix : suffixes)
            if (rest == suffix) return true;
    }
    return false;
}

// How many bytes at `at` form a character that may not stay in a name (see the header), or 0.
std::size_t hidden_character_at(std::string_view name, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < name.size() ? static_cast<unsigned char>(name[i]) : 0u; };
    const unsigned char first = byte(at);
    if (first < 0x20 || first == 0x7F) return 1;
    if (first == 0xC2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) return 2;  // C1 controls
    if (first == 0xE2 && byte(at + 1) == 0x80 && byte(at + 2) >= 0xA8 && byte(at + 2) <= 0xAE) return 3;  // U+2028-U+202E
    if (first == 0xE2 && byte(at + 1) == 0x81 && byte(at + 2) >= 0xA6 && byte(at + 2) <= 0xA9) return 3;
    return 0;
}

std::string without_hidden_characters(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t length = hidden_character_at(name, i)) {
            out += '_';
            i += length;
        } else {
            out += name[i++];
        }
    }
    return out;
}

// The part before the first dot, without the spaces that end it ("NUL .txt" is NUL too).
std::string_view device_stem(std::string_view name) {
    auto stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    return stem;
}

}  // namespace

std::string download_file_name(std::string_view name) {
    std::string cleaned = without_hidden_characters(name);
    std::replace_if(cleaned.begin(), cleaned.end(), is_forbidden_char, '_');
    for (auto it = cleaned.rbegin(); it != cleaned.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
    if (is_device_name(device_stem(cleaned))) cleaned.insert(cleaned.begin(), '_');
    return cleaned;
}

util::Result<nlohmann::json> save_download(platform::DesktopServices& services, std::string_view name,
                                           std::string_view content) {
    using Answer = util::Result<nlohmann::json>;
    if (content.size() > max_download_bytes) return Answer::fail(std::string(too_large_text));
    const auto folder = services.downloads_folder();
    if (!folder) return Answer::fail(std::string(unknown_path_text));
    // An empty name joins to the folder itself, which the write then refuses.
    const auto file = *folder / util::path_from_utf8(download_file_name(name));
    if (auto error = services.write_download(file, content)) return Answer::fail(*error);
    services.reveal_file(file);
    return Answer::ok(util::path_to_utf8(file));
}

}  // namespace orvanta::main
