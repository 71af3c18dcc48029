#pragma once
// The hotkey texts of the store (`hotkeys`: summon, input, phrase) and the grammar they
// must follow: at least one of Ctrl, Alt or Win before the last part, and a last part of
// one ASCII letter or digit or F1 to F12. The settings page's recorder writes this grammar.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hotkey_registrar.h"
#include "settings/store.h"

namespace orvanta::hotkeys {

struct Action {
    std::string_view name;
    std::string_view default_text;
};

// The order of every registration pass.
inline constexpr std::array<Action, 3> ACTIONS = {{
    {"summon", "Ctrl+Alt+Q"},
    {"input", "Ctrl+Alt+T"},
    {"phrase", "Ctrl+Alt+P"},
}};

// The hotkey of a text, or nothing when it breaks the grammar or the accelerator syntax.
std::optional<platform::Hotkey> parse(std::string_view text);

struct ActionText {
    std::string_view action;
    std::string text;  // exactly as stored (untrimmed), or the default
    friend bool operator==(const ActionText&, const ActionText&) = default;
};

// The texts in force for the three actions: the stored member when it is a valid string
// whose combination no earlier action already uses, else the default.
std::array<ActionText, 3> hotkey_bindings(const settings::Store& store);

}  // namespace orvanta::hotkeys
