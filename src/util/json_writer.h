#pragma once
// The exact JSON text of the settings files. Written by hand because the byte layout is
// fixed: members in ascending byte order of their names at every depth (nlohmann::json
// keeps objects that way), two-space indentation, LF line breaks, no final line break,
// UTF-8 written as it is, and only the escapes listed below.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvanta::util {

// settings.json layout: one member or element per line, indented two spaces per level,
// "key": value, "{}" and "[]" for empty containers, no line break after the last bracket.
std::string write_json_pretty(const nlohmann::json& value);

// cache.json layout and the store:changed payload: no spaces and no line breaks.
std::string write_json_compact(const nlohmann::json& value);

// Appends the quoted, escaped string: \" and \\; \b \t \n \f \r; other characters below
// U+0020 as \u00xx in lower-case hex; everything else as it is. A broken UTF-8 sequence is
// written as U+FFFD so the file always reads back.
void append_json_string(std::string& out, std::string_view text);

}  // namespace orvanta::util
