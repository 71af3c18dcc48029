#pragma once
// How the setup builds the hotkeys: the shared Hotkeys state (empty until the first pass)
// and, once the registrar exists, its handler and the first registration pass.
#include <memory>

#include "flow/flow.h"
#include "hotkeys/hotkeys.h"
#include "platform/hotkey_registrar.h"
#include "platform/shell.h"
#include "settings/store.h"

namespace orvanta::hotkeys {

// The Hotkeys of the program: hotkeys:changed goes to every window of the shell, retries
// run on detached threads on the process clock. `registrar` must outlive it.
std::shared_ptr<Hotkeys> make_hotkeys(platform::HotkeyRegistrar& registrar, std::shared_ptr<settings::Store> store,
                                      platform::Shell& shell);

// Gives the registrar its handler (each press starts its action with `flow`) and runs the
// first registration pass. Refused combinations are retried in the background.
void start_hotkeys(platform::HotkeyRegistrar& registrar, const std::shared_ptr<Hotkeys>& hotkeys,
                   const std::shared_ptr<flow::Flow>& flow);

}  // namespace orvanta::hotkeys
