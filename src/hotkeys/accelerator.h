#pragma once
// The registrar's accelerator syntax: modifier names and one key joined by "+", for
// example "Ctrl+Shift+K", "Super+Alt+F5". Modifier names are read without regard to case:
// Ctrl (or Control), Alt, Shift, Super. The key is one letter or digit, or F1 to F24.
// Each part is read without the blanks around it; an unknown name refuses the whole text.
#include <optional>
#include <string_view>

#include "platform/hotkey_registrar.h"

namespace orvanta::hotkeys {

std::optional<platform::Hotkey> parse_accelerator(std::string_view text);

}  // namespace orvanta::hotkeys
