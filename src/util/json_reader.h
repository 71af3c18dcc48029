#pragma once
// Reading JSON text: the strict rules of the settings files, and the tolerant decoding of
// what pages send.
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvanta::util {

// The deepest nesting the settings files accept; deeper text is refused as a whole.
inline constexpr std::size_t max_file_depth = 128;

// One JSON value under the file rules: valid UTF-8 with no byte-order mark; spaces, tabs,
// LF and CR around the value; nothing else after it; nesting at most `max_depth` levels
// (a top-level array or object is level 1). A member repeated in an object keeps its last
// value. Nothing on any other content.
std::optional<nlohmann::json> parse_json_text(std::string_view text, std::size_t max_depth = max_file_depth);

// The nesting depth of text: the deepest run of open brackets outside strings. Stops
// counting (and answers more than `limit`) once `limit` is passed.
std::size_t json_text_depth(std::string_view text, std::size_t limit);

// The nesting depth of a value: 0 for a scalar, 1 for a flat array or object.
std::size_t json_depth(const nlohmann::json& value);

// Pages may be nested this deep at most; keeps every recursive walk over page values
// (the writers, json_depth) far from the stack's end.
inline constexpr std::size_t max_page_depth = 512;

// JSON text from a page. Pages cut strings in UTF-16 units, so their text can carry an
// unpaired surrogate (escaped as \udXXX, or encoded raw): each one is read as U+FFFD, as is
// any other broken UTF-8 sequence, instead of refusing the whole value. Otherwise the file
// rules apply, with max_page_depth.
std::optional<nlohmann::json> parse_page_json(std::string_view text);

}  // namespace orvanta::util
