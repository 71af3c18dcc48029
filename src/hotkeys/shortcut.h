#pragma once
// The one handler of the hotkey registrar: a press of a bound combination starts its
// action on a thread of its own, with the shared Flow.
#include <functional>
#include <memory>

#include "flow/flow.h"
#include "hotkeys/hotkeys.h"
#include "platform/hotkey_registrar.h"

namespace orvanta::hotkeys {

// Starts summon_thread, input_thread or phrase_thread for a press; releases, repeats and
// unbound combinations start nothing.
void on_shortcut(Hotkeys& hotkeys, const std::shared_ptr<flow::Flow>& flow, const platform::Hotkey& hotkey,
                 platform::HotkeyState state,
                 const std::function<void(std::function<void()>)>& spawn = spawn_detached);

// The handler to give the registrar; it holds both shared states for the life of the process.
platform::HotkeyHandler shortcut_handler(std::shared_ptr<Hotkeys> hotkeys, std::shared_ptr<flow::Flow> flow);

}  // namespace orvanta::hotkeys
