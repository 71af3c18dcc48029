/*
 * Turns a JSON value into text by walking it recursively and appending to one shared output
 * string. The pretty and the compact walk differ only in layout: both pass leaves to the same
 * scalar writer, and both send member names and string values through the same escaping, so
 * content is spelled alike in either form. The recursion goes as deep as the value does, so
 * callers must keep nesting bounded.
 */
#include "util/json_writer.h"

#include "util/unicode.h"

namespace orvanta::util {
namespace {

using nlohmann::json;

constexpr char hex_digits[] = "0123456789abcdef";

void append_escaped_ascii(std::string& out, char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be negative
    // and pass the test below.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
        out += "\\u00";
        out += hex_digits[byte >> 4];
        out += hex_digits[byte & 0x0F];
    } else {
        out += c;
    }
}

void append_scalar(std::string& out, const json& value) {
    switch (value.type()) {
        case json::value_t::null: out += "null"; return;
        case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
        case json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
        // Unsigned numbers need their own case, because 18446744073709551615 read as a signed
        // 64-bit integer would come out as -1.
        case json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
        case json::value_t::number_float:
            // nlohmann's shortest round-trip form ("1.5", "1e+300"); non-finite numbers
            // cannot come from parsing and are written as null, as nlohmann does.
            out += value.dump();
            return;
        // Strings do not go through dump(), which by default throws on broken UTF-8;
        // append_json_string replaces such bytes instead.
        case json::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); return;
        default: out += "null"; return;  // binary and discarded values never reach the store
    }
}

void append_indent(std::string& out, int level) {
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// `level` is the depth of the line on which the value starts. The caller has already indented that
// line, so only inner lines and the closing bracket are indented here. In {"a":[1]} the name gets
// 2 spaces, the 1 gets 4, and the closing square bracket 2 again.
void append_pretty(std::string& out, const json& value, int level) {
    if (value.is_object()) {
        // Without this case an empty object would be written as two braces with an empty line
        // between them.
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const json::object_t&>()) {
            // The separator goes before each member except the first, so no comma is left after
            // the last one.
            if (!first) out += ",\n";
            first = false;
            append_indent(out, level + 1);
            append_json_string(out, key);
            out += ": ";
            append_pretty(out, member, level + 1);
        }
        out += '\n';
        append_indent(out, level);
        out += '}';
    } else if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ",\n";
            first = false;
            append_indent(out, level + 1);
            append_pretty(out, element, level + 1);
        }
        out += '\n';
        append_indent(out, level);
        out += ']';
    } else {
        append_scalar(out, value);
    }
}

// Empty containers need no special case here, since the brackets are written with nothing between
// them.
void append_compact(std::string& out, const json& value) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const json::object_t&>()) {
            if (!first) out += ',';
            first = false;
            append_json_string(out, key);
            out += ':';
            append_compact(out, member);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            append_compact(out, element);
        }
        out += ']';
    } else {
        append_scalar(out, value);
    }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte < 0x80) {
            append_escaped_ascii(out, text.front());
            text.remove_prefix(1);
            continue;
        }
        // Bytes from 0x80 up belong to a multi-byte sequence, which is decoded only to check it; a
        // valid one is copied byte for byte.
        const Decoded d = decode_utf8(text);
        if (d.valid) {
            out.append(text.substr(0, d.length));
        } else {
            append_utf8(out, replacement_character);
        }
        // A broken sequence is skipped by its reported length too, so the loop relies on
        // decode_utf8 giving at least 1 to reach the end.
        text.remove_prefix(d.length);
    }
    out += '"';
}

std::string write_json_pretty(const nlohmann::json& value) {
    std::string out;
    append_pretty(out, value, 0);
    return out;
}

std::string write_json_compact(const nlohmann::json& value) {
    std::string out;
    append_compact(out, value);
    return out;
}

}  // namespace orvanta::util
