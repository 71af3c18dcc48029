#include "memory/script.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::memory {
namespace {

TEST(DominantScript, PicksTheLargestClassAndGivesTiesToTheLaterOne) {
    struct Case {
        std::string text;
        std::string_view script;
    } cases[] = {
        {"abc где", "latn"},           // 3 Latin, 3 Cyrillic: the tie goes to latn
        {"12,345 - !?", ""},           // no letters of any class
        {"", ""},
        {"你好吗 ok", "hani"},          // more Han than Latin
        {"مر дв", "cyrl"},             // 2 Arabic, 2 Cyrillic
        {"Привет, как дела? ok", "cyrl"},
        {"ÀÿŁ", "latn"},               // U+00C0..U+024F
        {"× ÷", "latn"},               // the whole block counts, signs included
        {"\xEF\xAD\x90", "arab"},      // U+FB50, presentation forms
        {"㐀", "hani"},                 // extension A
        {"Ω α", ""},                   // Greek is none of the four
        {std::string("\xFF\xFE") + "ab", "latn"},  // broken bytes count for nothing
    };
    for (const auto& c : cases) EXPECT_EQ(dominant_script(c.text), c.script) << c.text;
}

}  // namespace
}  // namespace orvanta::memory
