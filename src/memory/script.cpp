#include "memory/script.h"

#include <array>
#include <cstddef>

#include "util/unicode.h"

namespace orvanta::memory {
namespace {

enum Script : std::size_t { arab, cyrl, hani, latn, script_count };

constexpr std::array<std::string_view, script_count> script_tags = {"arab", "cyrl", "hani", "latn"};

bool in(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// The class of one character, or script_count for none. The ranges do not overlap, so a
// character counts in at most one class.
std::size_t script_of(char32_t c) {
    if (in(c, 0x0600, 0x06FF) || in(c, 0x0750, 0x077F) || in(c, 0xFB50, 0xFDFF) || in(c, 0xFE70, 0xFEFF))
        return arab;
    if (in(c, 0x0400, 0x04FF)) return cyrl;
    if (in(c, 0x4E00, 0x9FFF) || in(c, 0x3400, 0x4DBF)) return hani;
    if (in(c, U'A', U'Z') || in(c, U'a', U'z') || in(c, 0x00C0, 0x024F)) return latn;
    return script_count;
}

}  // namespace

std::string_view dominant_script(std::string_view text) {
    std::array<std::size_t, script_count> counts{};
    while (!text.empty()) {
        const auto d = util::decode_utf8(text);
        text.remove_prefix(d.length);
        if (!d.valid) continue;
        if (auto s = script_of(d.scalar); s != script_count) ++counts[s];
    }
    std::size_t winner = arab;
    for (std::size_t s = cyrl; s < script_count; ++s) {
        if (counts[s] >= counts[winner]) winner = s;
    }
    return counts[winner] == 0 ? std::string_view{} : script_tags[winner];
}

}  // namespace orvanta::memory
