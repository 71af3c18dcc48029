#pragma once
// The Unicode pieces the native side needs: character properties, trimming, counts and
// cuts in scalar values, UTF-8 validation and UTF-8 <-> UTF-16 conversion. Text is UTF-8
// in std::string throughout; every decoder turns a broken sequence or an unpaired
// surrogate into U+FFFD instead of failing.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta::util {

inline constexpr char32_t replacement_character = U'\uFFFD';

// Unicode properties White_Space and Alphabetic.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);

// One step of UTF-8 decoding: the scalar value at the start of `text` and how many bytes
// it took. A broken sequence yields U+FFFD for its maximal invalid prefix (at least one
// byte), so a loop over the text always advances.
struct Decoded {
    char32_t scalar;
    std::size_t length;
    bool valid;
};
Decoded decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t scalar);

bool is_valid_utf8(std::string_view text);
// The text with every broken sequence replaced by U+FFFD (unchanged when already valid).
std::string to_valid_utf8(std::string_view text);

// Removes characters with the White_Space property from both ends / the end.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

// Counts and cuts in Unicode scalar values (a broken byte counts as one).
std::size_t scalar_count(std::string_view text);
std::string_view first_scalars(std::string_view text, std::size_t count);

std::u16string utf8_to_utf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace orvanta::util
