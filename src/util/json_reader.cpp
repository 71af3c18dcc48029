#include "util/json_reader.h"

#include <algorithm>
#include <string>

#include "util/unicode.h"

namespace orvanta::util {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The code unit of a "\uXXXX" escape starting at `pos`, when there is one.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t pos) {
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        const auto digit = hex_value(text[i]);
        if (!digit) return std::nullopt;
        unit = unit * 16 + *digit;
    }
    return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Rewrites every escaped surrogate that is not half of a pair as \ufffd. Works on text that
// is already valid UTF-8; everything outside string escapes is copied unchanged.
std::string replace_unpaired_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (!in_string) {
            in_string = c == '"';
            out += c;
            ++pos;
            continue;
        }
        if (c == '"') {
            in_string = false;
            out += c;
            ++pos;
            continue;
        }
        if (c != '\\' || pos + 1 >= text.size()) {
            out += c;
            ++pos;
            continue;
        }
        const auto unit = escaped_unit(text, pos);
        if (!unit) {  // another escape: copy it whole so an escaped quote stays escaped
            out.append(text.substr(pos, 2));
            pos += 2;
            continue;
        }
        if (is_high_surrogate(*unit)) {
            const auto next = escaped_unit(text, pos + 6);
            if (next && is_low_surrogate(*next)) {
                out.append(text.substr(pos, 12));
                pos += 12;
                continue;
            }
            out += "\\ufffd";
        } else if (is_low_surrogate(*unit)) {
            out += "\\ufffd";
        } else {
            out.append(text.substr(pos, 6));
        }
        pos += 6;
    }
    return out;
}

std::optional<nlohmann::json> parse_checked(std::string_view text, std::size_t max_depth) {
    if (json_text_depth(text, max_depth) > max_depth) return std::nullopt;
    // nlohmann skips a leading byte-order mark and would read it as white space.
    if (text.starts_with(byte_order_mark)) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace

std::size_t json_text_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (in_string) {
            if (c == '\\') {
                ++pos;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::size_t json_depth(const nlohmann::json& value) {
    if (!value.is_structured()) return 0;
    std::size_t deepest = 0;
    for (const auto& element : value) deepest = std::max(deepest, json_depth(element));
    return deepest + 1;
}

std::optional<nlohmann::json> parse_json_text(std::string_view text, std::size_t max_depth) {
    if (!is_valid_utf8(text)) return std::nullopt;
    return parse_checked(text, max_depth);
}

std::optional<nlohmann::json> parse_page_json(std::string_view text) {
    // A raw surrogate (ED A0..BF xx) is a broken UTF-8 sequence, so one pass covers both.
    const std::string valid = to_valid_utf8(text);
    return parse_checked(replace_unpaired_escapes(valid), max_page_depth);
}

}  // namespace orvanta::util
