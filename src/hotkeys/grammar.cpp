#include "hotkeys/grammar.h"

#include <cstddef>
#include <vector>

#include "hotkeys/accelerator.h"
#include "util/unicode.h"

namespace orvanta::hotkeys {
namespace {

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool is_modifier_name(std::string_view part) {
    return equals_ignoring_ascii_case(part, "ctrl") || equals_ignoring_ascii_case(part, "alt") ||
           equals_ignoring_ascii_case(part, "win");
}

bool is_key_part(std::string_view part) {
    if (part.size() == 1) return is_ascii_alnum(part.front());
    if (part.size() < 2 || part.size() > 3 || part.front() != 'F') return false;
    int n = 0;
    for (char c : part.substr(1)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12;
}

std::vector<std::string_view> split_plus(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto plus = text.find('+', start);
        if (plus == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
}

// The registrar knows the Windows key as Super.
std::string win_as_super(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, 3) == "Win") {
            out += "Super";
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::optional<platform::Hotkey> parse(std::string_view text) {
    const auto trimmed = util::trim_white_space(text);
    const auto parts = split_plus(trimmed);
    if (parts.size() < 2) return std::nullopt;
    bool has_modifier = false;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) has_modifier = has_modifier || is_modifier_name(parts[i]);
    if (!has_modifier || !is_key_part(parts.back())) return std::nullopt;
    return parse_accelerator(win_as_super(trimmed));
}

std::array<ActionText, 3> hotkey_bindings(const settings::Store& store) {
    const auto stored = store.get(nlohmann::json{{"hotkeys", nlohmann::json::object()}})["hotkeys"];
    std::array<ActionText, 3> out;
    for (std::size_t i = 0; i < ACTIONS.size(); ++i) {
        const auto& action = ACTIONS[i];
        std::string text(action.default_text);
        if (stored.is_object()) {
            auto it = stored.find(action.name);
            if (it != stored.end() && it->is_string()) text = it->get<std::string>();
        }
        // Texts are compared by the combination they stand for: " Win+F11" is "Win+F11".
        const auto hotkey = parse(text);
        bool taken = false;
        for (std::size_t j = 0; j < i && hotkey; ++j) taken = taken || parse(out[j].text) == hotkey;
        if (taken || !hotkey) text = std::string(action.default_text);
        out[i] = ActionText{action.name, std::move(text)};
    }
    return out;
}

}  // namespace orvanta::hotkeys
