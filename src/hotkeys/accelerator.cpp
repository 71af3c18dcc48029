#include "hotkeys/accelerator.h"

#include <cstdint>
#include <string>

namespace orvanta::hotkeys {
namespace {

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<std::uint8_t> modifier_bit(std::string_view name) {
    const auto n = lower_ascii(name);
    if (n == "ctrl" || n == "control") return platform::hotkey_modifier::ctrl;
    if (n == "alt") return platform::hotkey_modifier::alt;
    if (n == "shift") return platform::hotkey_modifier::shift;
    if (n == "super") return platform::hotkey_modifier::super;
    return std::nullopt;
}

std::optional<std::uint32_t> key_code(std::string_view name) {
    if (name.size() == 1) {
        const char c = name.front();
        if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint32_t>(c);
        return std::nullopt;
    }
    if (name.size() < 2 || name.size() > 3 || (name.front() != 'F' && name.front() != 'f')) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (n < 1 || n > 24) return std::nullopt;
    return platform::key_f1 + n - 1;
}

}  // namespace

std::optional<platform::Hotkey> parse_accelerator(std::string_view text) {
    platform::Hotkey hotkey;
    std::size_t start = 0;
    for (;;) {
        const auto plus = text.find('+', start);
        const auto part = trim_blanks(text.substr(start, plus == std::string_view::npos ? std::string_view::npos
                                                                                          : plus - start));
        if (plus == std::string_view::npos) {
            auto key = key_code(part);
            if (!key) return std::nullopt;
            hotkey.key = *key;
            return hotkey;
        }
        auto bit = modifier_bit(part);
        if (!bit) return std::nullopt;
        hotkey.modifiers |= *bit;
        start = plus + 1;
    }
}

}  // namespace orvanta::hotkeys
