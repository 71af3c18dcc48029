// The exact JSON writer and the two readers (file rules, page text).
#include <gtest/gtest.h>

#include "util/json_reader.h"
#include "util/json_writer.h"

namespace orvanta::util {
namespace {

using nlohmann::json;

TEST(JsonWriterTest, StringsUseOnlyTheListedEscapes) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"\"\\", R"("\"\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
        {"/ \x7f \u2028 中 😀", "\"/ \x7f \u2028 中 😀\""},
        {"bad \xC3(", "\"bad \uFFFD(\""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_string(out, c.text);
        EXPECT_EQ(out, c.written);
    }
}

TEST(JsonWriterTest, PrettyAndCompactLayouts) {
    // The input names "b" before "a", and the output must be sorted. Empty containers stay on one
    // line even in the pretty layout, and the large number must not be cut to 32 bits or turn into
    // an exponent.
    const json value = json::parse(R"({"b": [1, {"y": [], "x": {}}], "a": {"k": -2.5}, "c": 12345678901234})");
    EXPECT_EQ(write_json_pretty(value),
              "{\n  \"a\": {\n    \"k\": -2.5\n  },\n  \"b\": [\n    1,\n    {\n      \"x\": {},\n"
              "      \"y\": []\n    }\n  ],\n  \"c\": 12345678901234\n}");
    EXPECT_EQ(write_json_compact(value), R"({"a":{"k":-2.5},"b":[1,{"x":{},"y":[]}],"c":12345678901234})");
    EXPECT_EQ(write_json_pretty(json::object()), "{}");
    EXPECT_EQ(write_json_pretty(json::array()), "[]");
    EXPECT_EQ(write_json_pretty(nullptr), "null");
    // 1.0 keeps its fraction so that it reads back as a floating-point number, the exponent has at
    // least two digits, and the integer -0 loses its sign.
    EXPECT_EQ(write_json_compact(json::parse("[1.0, 0.1, 1e-7, -0, 5]")), "[1.0,0.1,1e-07,0,5]");
}

TEST(JsonWriterTest, WrittenTextReadsBackTheSameValue) {
    // Both ends of the 64-bit integers and a fraction that needs 17 digits; a writer that rounds
    // or goes through double would change them. In this raw string the escapes are decoded by
    // json::parse, so the value holds a real NUL and control character.
    const json value = json::parse(R"({"a": [18446744073709551615, -9223372036854775808, 0.30000000000000004],
        "s": "\u0000\u001f\"\\\/\b中😀", "o": {"": null, "Z": false, "z": true}})");
    EXPECT_EQ(parse_json_text(write_json_pretty(value)), value);
    EXPECT_EQ(parse_json_text(write_json_compact(value)), value);
}

TEST(JsonReaderTest, FileRulesRefuseWhatIsNotOneCleanValue) {
    // White space around the value is allowed, and of two equal keys the later one wins.
    EXPECT_EQ(parse_json_text(" {\"a\":1} \r\n"), (json{{"a", 1}}));
    EXPECT_EQ(parse_json_text("[1]"), json::array({1}));
    EXPECT_EQ(parse_json_text(R"({"a": 1, "a": 2})"), (json{{"a", 2}}));
    // In order: no value at all, a byte-order mark, a second value, trailing text, a byte that is
    // not UTF-8, a form feed (not JSON white space), a low surrogate without its high one, a
    // trailing comma, and NaN.
    for (const std::string& text : {std::string(""), std::string("\xEF\xBB\xBF{}"), std::string("{} {}"),
                                   std::string("{}x"), std::string("{\"a\":\"\xFF\"}"), std::string("\f{}"),
                                   std::string(R"(["\udc00"])"), std::string("[1,]"), std::string("NaN")}) {
        EXPECT_EQ(parse_json_text(text), std::nullopt) << text;
    }
}

TEST(JsonReaderTest, DepthLimitCountsBracketsOutsideStrings) {
    // Opens `levels` arrays and closes them again, so the depth is exactly `levels`.
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    // 128 levels are the last that pass by default.
    EXPECT_TRUE(parse_json_text(nested(128)));
    EXPECT_FALSE(parse_json_text(nested(129)));
    // With a limit of 1 the outer bracket uses up the whole allowance. The escaped quote must not
    // end the string, or the brackets after it would count.
    EXPECT_TRUE(parse_json_text(R"(["[[[[\"[[["])", 1)) << "brackets in strings do not count";
    // The object, the array and the inner object make 3; the closers inside the string must not
    // lower the count.
    EXPECT_EQ(json_text_depth(R"({"a":[{"b":"}}}]"}]})", 100), 3u);
    // Measured on the parsed value: object, array, object and the empty array make 4, and a bare
    // number has depth 0.
    EXPECT_EQ(json_depth(json::parse(R"({"a": [1, {"b": []}], "c": 1})")), 4u);
    EXPECT_EQ(json_depth(json(1)), 0u);
    EXPECT_FALSE(parse_page_json(nested(max_page_depth + 1)));
}

TEST(PageJsonTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::string value;
    };
    // After two high surrogates only the first is replaced, because the second still pairs with
    // the low one. A surrogate encoded as raw bytes gives one replacement for each of its three
    // bytes. That literal is split before "b" since the hex escape would otherwise swallow the
    // letter.
    const std::vector<Case> cases = {
        {"cut after a high surrogate", R"(["abc\ud83d"])", "abc\uFFFD"},
        {"lone low surrogate", R"(["\uDE00x"])", "\uFFFDx"},
        {"two highs then a low", R"(["\ud83d\ud83d\ude00"])", "\uFFFD😀"},
        {"high before another escape", R"(["\ud83d\n"])", "\uFFFD\n"},
        {"a proper pair stays", R"(["\ud83d\ude00"])", "😀"},
        {"escaped backslash before u", R"(["\\ud83d"])", "\\ud83d"},
        {"raw encoded surrogate", "[\"a\xED\xA0\xBD" "b\"]", "a\uFFFD\uFFFD\uFFFDb"},
        {"other broken bytes", "[\"a\xC3\"]", "a\uFFFD"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_page_json(c.text);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(parsed->at(0), c.value) << c.name;
    }
    // Object keys are mended just like values, also in nested objects.
    const auto patch = parse_page_json(R"({"patch": {"\ud800key": "v\udfff", "n": 1}})");
    ASSERT_TRUE(patch);
    EXPECT_EQ(*patch, (json{{"patch", {{"\uFFFDkey", "v\uFFFD"}, {"n", 1}}}}));
}

TEST(PageJsonTest, OtherwiseTheFileRulesHold) {
    EXPECT_EQ(parse_page_json(R"({"defaults": null})"), (json{{"defaults", nullptr}}));
    EXPECT_FALSE(parse_page_json("{\"a\": 1"));
    EXPECT_FALSE(parse_page_json("{} trailing"));
    EXPECT_FALSE(parse_page_json(R"(["\ud83"])")) << "a short escape is still a syntax error";
}

}  // namespace
}  // namespace orvanta::util
