/*
 * Answers questions about an application from its exe name, its window geometry and its text,
 * without keeping state. The exe tests share one ASCII case-folding comparison; the chat guess
 * builds on them and on the saturating float conversion, and the Han share is counted in a single
 * pass over decoded UTF-8.
 */
#include "flow/inspection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "util/unicode.h"

namespace orvanta::flow {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_han(char32_t c) { return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF); }

// Code points between 'z' and U+00AA are answered as non-letters without asking the Unicode table.
bool is_letter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return c >= 0xAA && util::is_alphabetic(c);
}

}  // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool is_chat_app(std::string_view exe) {
    return std::any_of(CHAT_APPS.begin(), CHAT_APPS.end(),
                       [&](std::string_view app) { return equals_ignoring_ascii_case(app, exe); });
}

// Each pass cuts one line off the front. In "cmd.exe\r\npwsh.exe" the first line is "cmd.exe" once
// its CR is dropped; the second has no LF, so it is the last one tested. Blank lines are skipped.
bool exe_in_list(std::string_view list, std::string_view exe) {
    if (exe.empty()) return false;
    while (true) {
        const auto lf = list.find('\n');
        std::string_view line = list.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = util::trim_white_space(line);
        if (!line.empty() && equals_ignoring_ascii_case(line, exe)) return true;
        if (lf == std::string_view::npos) return false;
        list.remove_prefix(lf + 1);
    }
}

std::int32_t to_i32(double v) {
    if (std::isnan(v)) return 0;
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined behaviour.
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(v));
}

std::optional<ChatGuess> chat_input_guess(std::string_view exe, const Rect& rect, std::int32_t y,
                                          const std::optional<Rect>& caret, double scale) {
    if (!is_chat_app(exe) || rect.h < 1) return std::nullopt;
    // Sums are taken in 64 bits so that rectangles near the i32 limits compare correctly.
    const std::int64_t top = rect.y, left = rect.x;
    const std::int64_t bottom = top + rect.h, right = left + rect.w;
    // With a window at y 0 of height 900 and scale 1, a caret at y 700 with height 20 lies below
    // 300, so its middle is 710 and points from y 630 to 790 count as input. A caret outside the
    // window or too high falls through to the position rule.
    if (caret) {
        const std::int64_t cx = caret->x, cy = caret->y;
        const bool below_upper_third = cx >= left && cy >= top && cy < bottom && cx < right &&
                                       cy > top + rect.h / 3;
        if (below_upper_third) {
            const std::int64_t mid = cy + caret->h / 2;
            const std::int64_t t1 = to_i32(scale * 80);
            return ChatGuess{std::llabs(static_cast<std::int64_t>(y) - mid) <= t1, "caret"};
        }
    }
    // The input strip is the larger of 260 scaled pixels and 30% of the height: at scale 1, 270
    // for a height of 900, but 260 for a height of 600.
    const std::int64_t t2 = to_i32(std::max(scale * 260, rect.h * 0.3));
    return ChatGuess{static_cast<std::int64_t>(y) >= bottom - t2, "position"};
}

double han_ratio(std::string_view text) {
    std::size_t letters = 0, han = 0;
    while (!text.empty()) {
        const auto d = util::decode_utf8(text);
        text.remove_prefix(d.length);
        // Malformed bytes, digits and punctuation count on neither side: "你好ab1" has four letters,
        // two of them Han, so the answer is 0.5.
        if (!d.valid || !is_letter(d.scalar)) continue;
        ++letters;
        if (is_han(d.scalar)) ++han;
    }
    return letters == 0 ? 0.0 : static_cast<double>(han) / static_cast<double>(letters);
}

}  // namespace orvanta::flow
