#include "flow/inspection.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace orvanta::flow {
namespace {

TEST(ExeInList, MatchesTrimmedLinesIgnoringAsciiCase) {
    struct Case {
        std::string list;
        std::string exe;
        bool expected;
    };
    const Case cases[] = {
        {"  KeePass.exe \r\nother.exe", "keepass.EXE", true},
        {"a.exe\nb.exe", "b.exe", true},             // the last line needs no LF
        {"a.exe\r\nb.exe\r\n", "b.exe", true},
        {"cmd", "cmd.exe", false},                   // whole names only
        {"KeePass.exe", "", false},                  // an empty exe never matches
        {"\n\n", "", false},
        {"\u3000mstsc.exe\u00a0", "MSTSC.EXE", true},  // Unicode white space trimmed
        {"ÄPP.exe", "äpp.exe", false},               // only ASCII case is ignored
        {"x.exe\r", "x.exe\r", false},               // a lone CR at the end is white space
    };
    for (const auto& c : cases) EXPECT_EQ(exe_in_list(c.list, c.exe), c.expected) << c.list << " / " << c.exe;
}

TEST(ExeInList, DefaultListBlocksConsolesAndPasswordManagers) {
    EXPECT_TRUE(exe_in_list(DEFAULT_BLOCK_APPS, "WINDOWSTERMINAL.EXE"));
    EXPECT_TRUE(exe_in_list(DEFAULT_BLOCK_APPS, "bitwarden.exe"));
    EXPECT_FALSE(exe_in_list(DEFAULT_BLOCK_APPS, "notepad.exe"));
}

TEST(ChatApps, KnownNamesIgnoringCase) {
    EXPECT_TRUE(is_chat_app("WeChat.EXE"));
    EXPECT_TRUE(is_chat_app("whatsapp.root.exe"));
    EXPECT_FALSE(is_chat_app("notepad.exe"));
    EXPECT_FALSE(is_chat_app("wechat"));
}

TEST(ChatInputGuess, CaretAndPositionRules) {
    const Rect window{0, 0, 800, 900};
    struct Case {
        const char* name;
        Rect rect;
        std::int32_t y;
        std::optional<Rect> caret;
        double scale;
        std::optional<ChatGuess> expected;
    };
    const Case cases[] = {
        {"caret decides, 80 px is in", window, 790, Rect{10, 700, 2, 20}, 1.0, ChatGuess{true, "caret"}},
        {"caret decides, 81 px is out", window, 791, Rect{10, 700, 2, 20}, 1.0, ChatGuess{false, "caret"}},
        {"caret in upper third: position", window, 630, Rect{10, 300, 2, 20}, 1.0, ChatGuess{true, "position"}},
        {"position just above the area", window, 629, Rect{10, 300, 2, 20}, 1.0, ChatGuess{false, "position"}},
        {"caret outside the window: position", window, 100, Rect{900, 700, 2, 20}, 1.0,
         ChatGuess{false, "position"}},
        {"no caret", window, 899, std::nullopt, 1.0, ChatGuess{true, "position"}},
        {"scale 1.5 widens the area", Rect{0, 0, 800, 600}, 210, std::nullopt, 1.5, ChatGuess{true, "position"}},
        {"scale 1.5, above it", Rect{0, 0, 800, 600}, 209, std::nullopt, 1.5, ChatGuess{false, "position"}},
        {"no height", Rect{0, 0, 800, 0}, 0, std::nullopt, 1.0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chat_input_guess("WeChat.EXE", c.rect, c.y, c.caret, c.scale), c.expected) << c.name;
    EXPECT_EQ(chat_input_guess("notepad.exe", window, 890, std::nullopt, 1.0), std::nullopt);
}

TEST(ChatInputGuess, SumsNearTheLimitsDoNotWrap) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    // A window reaching to the i32 limit: 32-bit sums would wrap and put the input area
    // above the window.
    const Rect rect{0, max - 1000, 500, 1000};
    const auto guess = chat_input_guess("qq.exe", rect, max - 10, std::nullopt, 1.0);
    ASSERT_TRUE(guess);
    EXPECT_TRUE(guess->input);
    const auto above = chat_input_guess("qq.exe", rect, 0, std::nullopt, 1.0);
    ASSERT_TRUE(above);
    EXPECT_FALSE(above->input);
    // A huge scale saturates instead of overflowing.
    const auto huge = chat_input_guess("qq.exe", Rect{0, 0, 10, 10}, 5, Rect{0, 8, 1, 1}, 1e300);
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->input);
}

TEST(ToI32, TruncatesSaturatesAndZeroesNan) {
    EXPECT_EQ(to_i32(2.9), 2);
    EXPECT_EQ(to_i32(-2.9), -2);
    EXPECT_EQ(to_i32(1e20), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(to_i32(-1e20), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(to_i32(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(HanRatio, CountsHanAmongLetters) {
    struct Case {
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {"", 0.0},
        {"ab中", 1.0 / 3},
        {"123 ,.!? 456", 0.0},
        {"中文！", 1.0},
        {"Привет", 0.0},
        {"\u3400\u4dbf\u9fff", 1.0},  // both Han blocks, to their last character
        {"ª中", 0.5},                 // U+00AA is a letter
        {"\xff\xfe中", 1.0},          // broken bytes count neither way
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(han_ratio(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace orvanta::flow
