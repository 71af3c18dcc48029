#pragma once
// Typed decoding of the named arguments that pages send with a command. Each argument type
// has one decoder that either yields the value or a reason; the dispatcher turns the first
// reason into the invalid-argument rejection, before the command's body runs.
//
// Rules: a member that is absent is "missing"; `null` counts as a value only where the type
// allows it (`std::optional<std::string>` and the any-value `nlohmann::json`); numbers for
// `w`/`h` are any JSON number; `expiresIn` is a whole number from 0 to 2^64-1; texts are
// taken exactly as they come.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvanta::main {

// The tray menu and tooltip texts that the pages send in the interface language.
struct TrayLabels {
    std::string toggle;
    std::string settings;
    std::string quit;
    std::string tooltip;
};

// A whole number of seconds, 0 to 2^64-1 (`expiresIn`).
using WholeSeconds = std::uint64_t;

// `now + seconds` without wrapping: a lifetime near 2^64 means "never expires" rather than
// an instant in the past.
constexpr std::uint64_t saturating_add(std::uint64_t now, WholeSeconds seconds) {
    return seconds > std::numeric_limits<std::uint64_t>::max() - now
               ? std::numeric_limits<std::uint64_t>::max()
               : now + seconds;
}

// The JSON type name used in rejection reasons.
std::string json_kind(const nlohmann::json& value);

template <class T>
struct ArgDecoder;  // decode(member or null when absent, reason) -> value

template <>
struct ArgDecoder<std::string> {
    static std::optional<std::string> decode(const nlohmann::json* member, std::string& reason);
};
template <>
struct ArgDecoder<bool> {
    static std::optional<bool> decode(const nlohmann::json* member, std::string& reason);
};
template <>
struct ArgDecoder<double> {
    static std::optional<double> decode(const nlohmann::json* member, std::string& reason);
};
template <>
struct ArgDecoder<WholeSeconds> {
    static std::optional<WholeSeconds> decode(const nlohmann::json* member, std::string& reason);
};
// Any value, `null` included (`defaults`).
template <>
struct ArgDecoder<nlohmann::json> {
    static std::optional<nlohmann::json> decode(const nlohmann::json* member, std::string& reason);
};
// A JSON object (`patch`).
template <>
struct ArgDecoder<nlohmann::json::object_t> {
    static std::optional<nlohmann::json::object_t> decode(const nlohmann::json* member,
                                                           std::string& reason);
};
// An array of strings (`keys`).
template <>
struct ArgDecoder<std::vector<std::string>> {
    static std::optional<std::vector<std::string>> decode(const nlohmann::json* member,
                                                           std::string& reason);
};
// An optional text: absent and `null` both mean no value (`expected`, `page`).
template <>
struct ArgDecoder<std::optional<std::string>> {
    static std::optional<std::optional<std::string>> decode(const nlohmann::json* member,
                                                             std::string& reason);
};
template <>
struct ArgDecoder<TrayLabels> {
    static std::optional<TrayLabels> decode(const nlohmann::json* member, std::string& reason);
};

// One named page argument of type T, as a command declares it: `arg<std::string>("text")`.
template <class T>
struct Arg {
    std::string_view name;
};
template <class T>
constexpr Arg<T> arg(std::string_view name) {
    return Arg<T>{name};
}

}  // namespace orvanta::main
