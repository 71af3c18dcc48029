// Character properties, trimming, counting and conversion, with the broken input pages and
// other programs hand us.
#include "util/unicode.h"

#include <gtest/gtest.h>

namespace orvanta::util {
namespace {

TEST(UnicodeTest, WhiteSpaceIsTheUnicodeProperty) {
    // Includes both ends of the run from U+2000 to U+200A, where an off-by-one in a range table
    // would show.
    for (const char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                             U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
        EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    // Zero-width space and the byte-order mark look blank but are not White_Space.
    for (const char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\u180E', U'_', U'\0'}) {
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(UnicodeTest, AlphabeticCoversLettersOfEveryScript) {
    // The property is wider than "letter": U+0345 is a combining mark and U+2160 a Roman numeral,
    // and both are Alphabetic.
    for (const char32_t c : {U'A', U'z', U'\u00AA', U'\u00E9', U'\u0416', U'\u05D0', U'\u0627', U'\u3042', U'\u4E2D',
                             U'\u3400', U'\u9FFF', U'\U00020000', U'\u0345', U'\u2160'}) {
        EXPECT_TRUE(is_alphabetic(c)) << std::hex << static_cast<unsigned>(c);
    }
    // U+00B2 is a superscript digit and U+FF01 a full-width exclamation mark; neither counts,
    // however close to letters they stand.
    for (const char32_t c : {U'1', U' ', U'!', U'\uFF01', U'\u3002', U'\U0001F600', U'\u00B2', U'$'}) {
        EXPECT_FALSE(is_alphabetic(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(UnicodeTest, TrimRemovesUnicodeWhiteSpaceAtTheEndsOnly) {
    // The two spaces inside "key  value" must survive.
    EXPECT_EQ(trim_white_space("\u3000\u00A0 \t\nkey  value\r\n\u2029"), "key  value");
    EXPECT_EQ(trim_white_space(" \u3000 "), "");
    EXPECT_EQ(trim_white_space(""), "");
    EXPECT_EQ(trim_white_space("\u200Bx\u200B"), "\u200Bx\u200B");
    // A broken byte is content: trimming stops at it and neither drops nor replaces it.
    EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
    EXPECT_EQ(trim_end_white_space("  a b \n"), "  a b");
    // E3 80 are the first two of the three bytes of U+3000, so a trim that compares bytes loosely
    // would eat them.
    EXPECT_EQ(trim_end_white_space("a\xE3\x80"), "a\xE3\x80") << "a cut sequence is not white space";
}

TEST(UnicodeTest, CountsAndCutsAreInScalarValues) {
    EXPECT_EQ(scalar_count(""), 0u);
    // Four characters in ten bytes (1 + 3 + 4 + 2), so a count of bytes would be caught.
    EXPECT_EQ(scalar_count("a中😀é"), 4u);
    // The three are "a", the stray FF, and the cut sequence E4 B8 taken as one.
    EXPECT_EQ(scalar_count("a\xFF\xE4\xB8"), 3u) << "each broken piece counts once";
    // The cut falls after byte 8, between characters and never inside one; a limit beyond the end
    // answers the whole text.
    EXPECT_EQ(first_scalars("a中😀é", 3), "a中😀");
    EXPECT_EQ(first_scalars("a中😀é", 0), "");
    EXPECT_EQ(first_scalars("ab", 10), "ab");
}

TEST(UnicodeTest, ValidationFollowsTheUtf8Rules) {
    // The last two are the upper ends of the three-byte and four-byte forms, U+FFFF and U+10FFFF.
    for (const std::string_view valid : {"", "ascii", "中文", "😀", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(is_valid_utf8(valid)) << valid;
    }
    // In order: a continuation byte alone, a lead byte alone, a wrong second byte, two overlong
    // forms of "/", a surrogate, a value above U+10FFFF, a byte UTF-8 never uses, and a sequence
    // cut off by the end.
    const std::string_view invalid[] = {"\x80",         "\xC3",         "\xC3\x28",     "\xC0\xAF",
                                        "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFE",
                                        "ok\xE4\xB8"};
    for (const std::string_view text : invalid) EXPECT_FALSE(is_valid_utf8(text)) << text;
    // A0 may not follow ED, so no sequence ever starts and each of the three bytes is replaced by
    // itself. E4 B8 below is a good beginning that breaks off, hence a single replacement.
    EXPECT_EQ(to_valid_utf8("a\xED\xA0\x80z"), "a\uFFFD\uFFFD\uFFFDz");
    EXPECT_EQ(to_valid_utf8("a\xE4\xB8z"), "a\uFFFDz") << "a cut sequence is one replacement";
    EXPECT_EQ(to_valid_utf8("中文"), "中文");
}

TEST(UnicodeTest, Utf16ConversionReplacesUnpairedSurrogates) {
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give D83D and its lower ten bits
    // 0x200 give DE00.
    EXPECT_EQ(utf8_to_utf16("a中😀"), (std::u16string{u'a', u'\u4E2D', 0xD83D, 0xDE00}));
    EXPECT_EQ(utf16_to_utf8(u"a中😀"), "a中😀");
    struct Case {
        std::u16string units;
        std::string text;
    };
    // A high surrogate followed by another high one is replaced alone, leaving the second free to
    // pair. A pair in the wrong order gives two replacements.
    const Case cases[] = {
        {{0xD83D}, "\uFFFD"},
        {{u'a', 0xDE00, u'b'}, "a\uFFFDb"},
        {{0xD83D, 0xD83D, 0xDE00}, "\uFFFD😀"},
        {{0xDE00, 0xD83D}, "\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.units), c.text);
    EXPECT_EQ(utf8_to_utf16("\xFF"), u"\uFFFD");
}

}  // namespace
}  // namespace orvanta::util
