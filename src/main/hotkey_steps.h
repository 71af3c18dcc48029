#pragma once
// The global hotkeys' part of the setup: the backend's registrar, the shared Hotkeys state,
// the registrar's handler with the first registration pass, and the pass that follows every
// change of the stored hotkeys.
#include <functional>
#include <memory>

#include "flow/flow.h"
#include "main/setup.h"
#include "platform/hotkey_registrar.h"
#include "platform/shell.h"

namespace orvanta::main {

// A registrar as the backend made it, and whether it can be added (its thread runs).
struct MadeRegistrar {
    std::unique_ptr<platform::HotkeyRegistrar> registrar;
    bool usable = false;
};

using RegistrarMaker = std::function<MadeRegistrar()>;

// The maker for a backend registrar type with a default constructor and ok().
template <class Registrar>
RegistrarMaker registrar_maker() {
    return [] {
        auto registrar = std::make_unique<Registrar>();
        const bool usable = registrar->ok();
        return MadeRegistrar{std::move(registrar), usable};
    };
}

// Fills the hotkey steps of `steps` (keeping the store reactions already there). `flow`
// answers the shared Flow once the setup has made it; `make_registrar` runs once, at the
// step that makes the Hotkeys state. Everything made lives as long as the process.
void plug_hotkey_steps(SetupSteps& steps, platform::Shell& shell, std::function<std::shared_ptr<flow::Flow>()> flow,
                       RegistrarMaker make_registrar);

}  // namespace orvanta::main
