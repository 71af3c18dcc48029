#include "main/dispatcher_args.h"

namespace orvanta::main {

namespace {

constexpr const char* missing = "missing required key";

std::string expected(const nlohmann::json& value, std::string_view what) {
    return "invalid type: " + json_kind(value) + ", expected " + std::string(what);
}

// Requires a present, non-null member; sets the reason otherwise.
const nlohmann::json* present(const nlohmann::json* member, std::string_view what, std::string& reason) {
    if (!member) {
        reason = missing;
        return nullptr;
    }
    if (member->is_null()) {
        reason = expected(*member, what);
        return nullptr;
    }
    return member;
}

}  // namespace

std::string json_kind(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "boolean";
        case nlohmann::json::value_t::string: return "string";
        case nlohmann::json::value_t::array: return "array";
        case nlohmann::json::value_t::object: return "object";
        case nlohmann::json::value_t::number_integer:
            return value.get<std::int64_t>() < 0 ? "negative integer" : "integer";
        case nlohmann::json::value_t::number_unsigned: return "integer";
        case nlohmann::json::value_t::number_float: return "floating point number";
        default: return "value";
    }
}

std::optional<std::string> ArgDecoder<std::string>::decode(const nlohmann::json* member, std::string& reason) {
    const nlohmann::json* m = present(member, "a string", reason);
    if (!m) return std::nullopt;
    if (!m->is_string()) {
        reason = expected(*m, "a string");
        return std::nullopt;
    }
    return m->get<std::string>();
}

std::optional<bool> ArgDecoder<bool>::decode(const nlohmann::json* member, std::string& reason) {
    const nlohmann::json* m = present(member, "a boolean", reason);
    if (!m) return std::nullopt;
    if (!m->is_boolean()) {
        reason = expected(*m, "a boolean");
        return std::nullopt;
    }
    return m->get<bool>();
}

std::optional<double> ArgDecoder<double>::decode(const nlohmann::json* member, std::string& reason) {
    const nlohmann::json* m = present(member, "a number", reason);
    if (!m) return std::nullopt;
    if (!m->is_number()) {
        reason = expected(*m, "a number");
        return std::nullopt;
    }
    return m->get<double>();
}

std::optional<WholeSeconds> ArgDecoder<WholeSeconds>::decode(const nlohmann::json* member,
                                                             std::string& reason) {
    constexpr std::string_view what = "a whole number from 0 to 18446744073709551615";
    const nlohmann::json* m = present(member, what, reason);
    if (!m) return std::nullopt;
    // The JSON reader keeps every non-negative whole number up to 2^64-1 as unsigned; a
    // negative one is signed, and fractions and larger numbers are floating point.
    if (m->is_number_unsigned()) return m->get<std::uint64_t>();
    if (m->is_number_integer() && m->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(m->get<std::int64_t>());
    }
    reason = expected(*m, what);
    return std::nullopt;
}

std::optional<nlohmann::json> ArgDecoder<nlohmann::json>::decode(const nlohmann::json* member,
                                                                 std::string& reason) {
    if (!member) {
        reason = missing;
        return std::nullopt;
    }
    return *member;
}

std::optional<nlohmann::json::object_t> ArgDecoder<nlohmann::json::object_t>::decode(
    const nlohmann::json* member, std::string& reason) {
    const nlohmann::json* m = present(member, "an object", reason);
    if (!m) return std::nullopt;
    if (!m->is_object()) {
        reason = expected(*m, "an object");
        return std::nullopt;
    }
    return m->get<nlohmann::json::object_t>();
}

std::optional<std::vector<std::string>> ArgDecoder<std::vector<std::string>>::decode(
    const nlohmann::json* member, std::string& reason) {
    const nlohmann::json* m = present(member, "an array of strings", reason);
    if (!m) return std::nullopt;
    if (!m->is_array()) {
        reason = expected(*m, "an array of strings");
        return std::nullopt;
    }
    std::vector<std::string> out;
    out.reserve(m->size());
    for (const auto& item : *m) {
        if (!item.is_string()) {
            reason = expected(item, "a string") + " in the array";
            return std::nullopt;
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::optional<std::optional<std::string>> ArgDecoder<std::optional<std::string>>::decode(
    const nlohmann::json* member, std::string& reason) {
    if (!member || member->is_null()) return std::optional<std::string>{};
    if (!member->is_string()) {
        reason = expected(*member, "a string or null");
        return std::nullopt;
    }
    return std::optional<std::string>{member->get<std::string>()};
}

std::optional<TrayLabels> ArgDecoder<TrayLabels>::decode(const nlohmann::json* member, std::string& reason) {
    const nlohmann::json* m = present(member, "an object", reason);
    if (!m) return std::nullopt;
    if (!m->is_object()) {
        reason = expected(*m, "an object");
        return std::nullopt;
    }
    TrayLabels labels;
    const std::pair<const char*, std::string*> fields[] = {
        {"toggle", &labels.toggle},
        {"settings", &labels.settings},
        {"quit", &labels.quit},
        {"tooltip", &labels.tooltip},
    };
    for (const auto& [name, target] : fields) {
        auto it = m->find(name);
        std::string inner;
        auto text = ArgDecoder<std::string>::decode(it == m->end() ? nullptr : &*it, inner);
        if (!text) {
            reason = "field `" + std::string(name) + "`: " + inner;
            return std::nullopt;
        }
        *target = std::move(*text);
    }
    return labels;
}

}  // namespace orvanta::main
