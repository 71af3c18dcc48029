// The hotkey grammar: any stored text parses or is refused, never crashes; what it accepts
// holds a Ctrl, Alt or Win modifier and a letter, digit or F1 to F12, and white space around
// the whole text changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hotkeys/grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hk = orvanta::platform::hotkey_modifier;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto hotkey = orvanta::hotkeys::parse(text);
    if (orvanta::hotkeys::parse(" \t" + text + "\n") != hotkey) std::abort();
    if (!hotkey) return 0;
    if ((hotkey->modifiers & (hk::ctrl | hk::alt | hk::super)) == 0) std::abort();
    const std::uint32_t k = hotkey->key;
    const bool letter_or_digit = (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9');
    const bool function_key = k >= orvanta::platform::key_f1 && k < orvanta::platform::key_f1 + 12;
    if (!letter_or_digit && !function_key) std::abort();
    return 0;
}
