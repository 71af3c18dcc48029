#pragma once
// The lines between orvanta and its AT-SPI helper process: one JSON object per line each
// way, every answer carrying the id of its question. Only this program's two processes
// speak it, over a socket pair made at start.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/accessibility.h"
#include "platform/desktop.h"

namespace orvanta::platform::linux_backend::atspi_protocol {

inline nlohmann::json facts_to_json(const FocusedFacts& f) {
    nlohmann::json j = {{"password", f.password}, {"control_type", f.control_type},
                        {"value", static_cast<int>(f.value)}, {"selection", nullptr}};
    if (f.selection) j["selection"] = *f.selection;
    return j;
}

inline std::optional<FocusedFacts> facts_from_json(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    FocusedFacts f;
    f.password = j.value("password", false);
    f.control_type = j.value("control_type", 0);
    const int v = j.value("value", 0);
    f.value = v == 1 ? ValueState::writable : v == 2 ? ValueState::read_only : ValueState::absent;
    if (j.contains("selection") && j["selection"].is_array()) {
        std::vector<std::string> ranges;
        for (const auto& r : j["selection"])
            if (r.is_string()) ranges.push_back(r.get<std::string>());
        f.selection = std::move(ranges);
    }
    return f;
}

inline nlohmann::json rect_to_json(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

inline std::optional<Rect> rect_from_json(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 4) return std::nullopt;
    for (const auto& v : j)
        if (!v.is_number_integer()) return std::nullopt;
    return Rect{j[0].get<std::int32_t>(), j[1].get<std::int32_t>(), j[2].get<std::int32_t>(), j[3].get<std::int32_t>()};
}

}  // namespace orvanta::platform::linux_backend::atspi_protocol
