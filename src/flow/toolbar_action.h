#pragma once
// A press on a toolbar button: the snapshot's text (or the selection copied now), who
// wrote it in a chat window, the reading acts recorded in the conversation memory, and
// then the act itself: a flash on the toolbar (copy, add), a setting (never, pause), the
// settings window, or the popup with its job.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "flow/flow.h"
#include "memory/conversation_memory.h"
#include "util/result.h"

namespace orvanta::flow {

inline constexpr std::uint64_t COPY_FLASH_MS = 700;
inline constexpr std::uint64_t ADD_FLASH_MS = 900;

// Who wrote a selection: in a chat window, what lies right of the middle of the message
// area (the window minus its chat list) is ours, the rest the customer's; elsewhere unknown.
memory::Side side_of(std::string_view app, std::int32_t window_x, std::int32_t window_w, std::int32_t anchor_x,
                     double scale);

// A writing act on text that is not mostly Chinese, for a user whose own language is
// Chinese, is the user reading a foreign text: it becomes a translation.
std::string downgraded_act(std::string_view act, std::string_view text, std::string_view incoming_target);

// blockApps with the application added, or nothing when it is empty or listed already.
std::optional<std::string> block_list_with(std::string_view stored, std::string_view app);

// The command: always answers null.
util::Result<nlohmann::json> toolbar_action(Flow& flow, const std::string& act);

}  // namespace orvanta::flow
