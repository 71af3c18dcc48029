#include "flow/uia_probe.h"

#include <string>

#include "flow/window_info.h"
#include "util/unicode.h"

namespace orvanta::flow {

bool uia_editable(std::int32_t control_type, platform::ValueState value, bool class_editable) {
    switch (value) {
        case platform::ValueState::absent:
            return control_type == platform::control_type::edit || class_editable;
        case platform::ValueState::writable:
            return true;
        case platform::ValueState::read_only:
            // A read-only value is not enough to refuse a classic edit control that lacks
            // the read-only style: some report their value read-only by mistake.
            return class_editable;
    }
    return class_editable;
}

std::optional<std::string> joined_selection(const std::vector<std::string>& ranges) {
    std::string joined;
    for (const auto& r : ranges) joined += r;
    const std::string_view trimmed = util::trim_white_space(joined);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool focused_is_password_field(platform::Desktop& desktop, platform::Accessibility& accessibility) {
    return focused_is_password_edit(desktop) || accessibility.focused_is_password();
}

UiaProbe read_focused_uia(platform::Desktop& desktop, platform::Accessibility& accessibility,
                          const DebugLine& debug) {
    if (focused_is_password_edit(desktop)) return UiaProbe{std::nullopt, false, true};
    if (!accessibility.has_client()) return {};
    const auto facts = accessibility.focused_facts();
    if (!facts) return {};
    if (facts->password) return UiaProbe{std::nullopt, false, true};

    const bool class_editable = focused_is_editable_class(desktop);
    if (debug) {
        debug("uia control_type=" + std::to_string(facts->control_type) +
              " win32_editable=" + (class_editable ? "true" : "false"));
    }
    UiaProbe probe;
    probe.editable = uia_editable(facts->control_type, facts->value, class_editable);
    if (facts->selection) probe.text = joined_selection(*facts->selection);
    return probe;
}

}  // namespace orvanta::flow
