#pragma once
// The accessibility probe: what text is selected in the focused element of the foreground
// application, whether the user can type into it, and whether it is a password field.
// Classic edit controls are judged by their class first (a password box is refused before
// the accessibility layer is asked) and serve as the fallback when it gives no clear
// answer. Never fails; nothing is cached.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <cstdint>

#include "platform/accessibility.h"
#include "platform/desktop.h"

namespace orvanta::flow {

struct UiaProbe {
    std::optional<std::string> text;  // the selection, trimmed; absent when empty or unavailable
    bool editable = false;
    bool password = false;
    friend bool operator==(const UiaProbe&, const UiaProbe&) = default;
};

// Where the probe writes its debug line; empty: nowhere.
using DebugLine = std::function<void(std::string_view)>;

UiaProbe read_focused_uia(platform::Desktop& desktop, platform::Accessibility& accessibility,
                          const DebugLine& debug = {});

// The focused control is a password field by the platform's own notion: a classic password
// box (Windows), or an element the accessibility layer reports as one (UI Automation's
// IsPassword, AT-SPI's password role; on X11 the only way to know). Reads no text.
bool focused_is_password_field(platform::Desktop& desktop, platform::Accessibility& accessibility);

// The editable rule on its own: the element's control type and value state, with the
// classic class rule as the fallback.
bool uia_editable(std::int32_t control_type, platform::ValueState value, bool class_editable);

// The selected ranges joined with nothing between them and trimmed; absent when blank.
std::optional<std::string> joined_selection(const std::vector<std::string>& ranges);

}  // namespace orvanta::flow
