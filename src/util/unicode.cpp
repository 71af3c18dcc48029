/*
 * Walks text one scalar value at a time, with decode_utf8 as the step that checking, repairing,
 * trimming, counting, cutting and the conversion to UTF-16 share. The forward loops decode at the
 * front and move on by the reported length, which is at least one byte for non-empty text, so they
 * end even on broken input. Trimming the end must first search backwards for the start of the last
 * sequence. The views returned point into the caller's text, which has to outlive them.
 */
#include "util/unicode.h"

#include <cstdint>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace orvanta::util {

Decoded decode_utf8(std::string_view text) {
    if (text.empty()) return {replacement_character, 0, false};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // Four bytes hold the longest UTF-8 sequence, and the cap keeps the narrowing to 32 bits exact
    // for a text of any size.
    const auto length = static_cast<std::int32_t>(text.size() > 4 ? 4 : text.size());
    std::int32_t index = 0;
    UChar32 c = 0;
    // ICU's decoder follows the W3C/WHATWG "maximal subpart" rule for broken sequences.
    U8_NEXT(bytes, index, length, c);
    if (c < 0) return {replacement_character, static_cast<std::size_t>(index), false};
    return {static_cast<char32_t>(c), static_cast<std::size_t>(index), true};
}

void append_utf8(std::string& out, char32_t scalar) {
    // The macro below checks nothing itself, so a surrogate such as 0xD800 is swapped here and
    // comes out as EF BF BD.
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = replacement_character;
    std::uint8_t buffer[4];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(scalar));  // scalar checked above
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const Decoded d = decode_utf8(text);
        if (!d.valid) return false;
        text.remove_prefix(d.length);
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Decoded d = decode_utf8(text);
        if (d.valid) {
            out.append(text.substr(0, d.length));
        } else {
            // One mark stands for the whole broken prefix: E2 82 41 loses two bytes to a single
            // U+FFFD, then the A is copied.
            append_utf8(out, replacement_character);
        }
        text.remove_prefix(d.length);
    }
    return out;
}

namespace {

// Length in bytes of the last UTF-8 sequence of a valid-looking tail: back over the
// continuation bytes (at most three) to the lead byte.
std::size_t last_sequence_length(std::string_view text) {
    // An empty text would wrap this subtraction, so the caller tests for that first.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    const Decoded d = decode_utf8(text.substr(start));
    // For 41 80 the walk back stops at 41, whose length 1 is not the tail's 2, so the stray 80 is
    // judged alone and ends the trim.
    if (d.valid && d.length == text.size() - start) return d.length;
    return 1;  // a broken tail: treat its last byte alone
}

}  // namespace

std::string_view trim_end_white_space(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = last_sequence_length(text);
        const Decoded d = decode_utf8(text.substr(text.size() - length));
        if (!d.valid || !is_white_space(d.scalar)) break;
        text.remove_suffix(length);
    }
    return text;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const Decoded d = decode_utf8(text);
        if (!d.valid || !is_white_space(d.scalar)) break;
        text.remove_prefix(d.length);
    }
    return trim_end_white_space(text);
}

std::size_t scalar_count(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        text.remove_prefix(decode_utf8(text).length);
        ++count;
    }
    return count;
}

std::string_view first_scalars(std::string_view text, std::size_t count) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count && bytes < text.size(); ++i) {
        // A count beyond the end stops at text.size(), which returns the whole text.
        bytes += decode_utf8(text.substr(bytes)).length;
    }
    return text.substr(0, bytes);
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, as a sequence never gives more units than it has bytes (four bytes
    // give two).
    out.reserve(text.size());
    while (!text.empty()) {
        const Decoded d = decode_utf8(text);
        char16_t units[2];
        std::int32_t length = 0;
        U16_APPEND_UNSAFE(units, length, static_cast<UChar32>(d.scalar));  // always a scalar value
        out.append(units, static_cast<std::size_t>(length));
        text.remove_prefix(d.length);
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        UChar32 c = 0;
        U16_NEXT(text.data(), index, length, c);
        // U16_NEXT hands back an unpaired surrogate as it is, so it has to be caught here.
        append_utf8(out, U_IS_SURROGATE(c) ? replacement_character : static_cast<char32_t>(c));
    }
    return out;
}

}  // namespace orvanta::util
