#pragma once
// The watcher on ov-flow: turns the hooks' messages into the program's reactions (toolbar
// on a selection, hiding on presses and wheel turns elsewhere, new conversation groups,
// clicks handed to the pages, popup moves, the phrase picker on ";;") and hides a toolbar
// that the user ignores or types past.
#include <cstdint>
#include <memory>

#include "flow/flow.h"
#include "flow/hook_channel.h"

namespace orvanta::flow {

inline constexpr std::uint64_t RECEIVE_TIMEOUT_MS = 150;
inline constexpr std::uint64_t SELECTION_PAUSE_MS = 120;
// Input this much later than the last mouse event was not the mouse's.
inline constexpr std::int32_t KEYBOARD_INPUT_MS = 50;
inline constexpr std::uint64_t TOOLBAR_IDLE_MS = 8000;

// The width from a chat window's left edge that holds its chat list.
std::int32_t chat_list_band(double scale, std::int32_t window_width);

class Watcher {
public:
    explicit Watcher(std::shared_ptr<Flow> flow) : flow_(std::move(flow)) {}

    // One message from the channel.
    void handle(const HookMessage& message);
    // After RECEIVE_TIMEOUT_MS without a message.
    void idle();

private:
    void on_press(std::int32_t x, std::int32_t y);
    void on_wheel(std::int32_t x, std::int32_t y);
    void on_own_click(std::uint8_t flag, std::int32_t x, std::int32_t y);

    std::shared_ptr<Flow> flow_;
};

// The body of ov-flow: receives and handles messages for the life of the process.
[[noreturn]] void watch_hook_events(HookSender channel, std::shared_ptr<Flow> flow);

}  // namespace orvanta::flow
