#pragma once
// The global hotkeys' part of the setup on Linux: the X11 registrar, the shared Hotkeys
// state, the registrar's handler with the first registration pass, and the pass that
// follows every change of the stored hotkeys.
#include <functional>
#include <memory>

#include "flow/flow.h"
#include "main/setup.h"
#include "platform/shell.h"

namespace orvanta::platform::linux_backend {

// Fills the hotkey steps of `steps` (keeping the store reactions already there). `flow`
// answers the shared Flow once the setup has made it. Everything made lives as long as the
// process.
void plug_hotkey_steps(main::SetupSteps& steps, platform::Shell& shell,
                       std::function<std::shared_ptr<flow::Flow>()> flow);

}  // namespace orvanta::platform::linux_backend
