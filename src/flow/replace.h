#pragma once
// Writing back into other applications: the translation in place of the selection or of
// the whole input box, undo, and the insertion of a picked phrase. Nothing is written
// unless the popup's target window is still in front; when the page passes the text it
// expects there, the current text is read back and compared first.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "flow/flow.h"
#include "util/result.h"

namespace orvanta::flow {

// Every CR LF and then every lone CR turned into LF.
std::string normalize_newlines(std::string_view text);
// False for a blank expected text; otherwise both with normalised line ends, byte for byte.
bool same_text(std::string_view actual, std::string_view expected);

enum class ReplaceMode { selection, input_box };

inline constexpr std::uint64_t SELECT_ALL_WAIT_MS = 60;
inline constexpr std::uint64_t PHRASE_FOREGROUND_WAIT_MS = 150;
inline constexpr std::uint64_t AFTER_BACKSPACE_MS = 40;

// Null, or the error code "window", "changed", "password" (or "clipboard" when the
// clipboard could not be used for the paste).
util::Result<nlohmann::json> replace_text(Flow& flow, std::string_view text, ReplaceMode mode,
                                          const std::optional<std::string>& expected);

// The commands.
util::Result<nlohmann::json> replace_selection(Flow& flow, const std::string& text,
                                               const std::optional<std::string>& expected);
util::Result<nlohmann::json> replace_input(Flow& flow, const std::string& text,
                                           const std::optional<std::string>& expected);
util::Result<nlohmann::json> undo_replace(Flow& flow);
// Null, or "no_target", "window", "password" ("clipboard" as above). On "window",
// "password" and "clipboard" the picker comes back, armed for the same target, so the
// user's choice is not lost.
util::Result<nlohmann::json> phrase_insert(Flow& flow, const std::string& text);

}  // namespace orvanta::flow
