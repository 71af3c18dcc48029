#pragma once
// The one road to the settings window: create it (optionally at a settings page), or, when
// it is open, tell its page which settings page to show and bring it to the front.
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace orvanta::main {

inline constexpr std::string_view settings_label = "settings";
inline constexpr std::string_view settings_page_event = "settings:page";

// "settings.html", or "settings.html#" and the page name's ASCII letters and digits.
std::string settings_page_address(const std::optional<std::string>& page);

// The window as it is created: 900 x 640, at least 720 x 460, centred, shown and focused.
platform::WindowSpec settings_window_spec(const std::optional<std::string>& page);

// Never fails; callable from any thread.
void show_settings_window(platform::Shell& shell, const std::optional<std::string>& page);

}  // namespace orvanta::main
