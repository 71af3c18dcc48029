#pragma once
// The setup that the shell runs once on the main thread when its loop starts: the data
// folder, the settings store, the floating windows, the tray, the shared states, the
// hotkeys and the start-at-login entry, and the start-up rule for the settings window.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/environment.h"
#include "main/shared_states.h"
#include "main/tray.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/protector.h"
#include "platform/shell.h"
#include "settings/store.h"
#include "settings/store_commands.h"
#include "util/result.h"

namespace orvanta::main {

// What the setup runs against: the platform and the registry of shared states.
struct SetupPlatform {
    platform::Shell& shell;
    platform::Folders& folders;
    platform::Files& files;
    platform::Protector& protector;
    SharedStates& states;
    const Environment& env;
};

// What the setup has made, handed to the steps of other subsystems.
struct SetupContext {
    SetupPlatform& platform;
    std::filesystem::path data_folder;
    std::shared_ptr<settings::Store> store;
    std::shared_ptr<settings::StoreObserver> observer;
    std::shared_ptr<Tray> tray;
};

// The steps that belong to other subsystems, run at their place in the order. Each is
// empty until its subsystem plugs it in; an error text ends the setup (and the process).
struct SetupSteps {
    // Steps 4-7: the hook channel, `Flow`, the hook state, the threads ov-mouse-hook,
    // ov-key-hook (only while phraseHotkey is on) and ov-flow, and `Flow` registered as
    // a shared state. Fails with "spawn hook thread" / "spawn flow thread".
    std::function<std::optional<std::string>(SetupContext&)> flow;
    // After the windows exist: the popup's hit rectangle owner and move handler.
    std::function<void(SetupContext&)> windows_created;
    // Step 11: orvanta::hotkeys::Hotkeys, empty.
    std::function<void(SetupContext&)> hotkeys_state;
    // Step 12: the credential cache TokenCache, empty.
    std::function<void(SetupContext&)> token_cache;
    // Steps 13-14: the global hotkey registrar with its handler, then register_hotkeys.
    // Fails when the registrar cannot be added.
    std::function<std::optional<std::string>(SetupContext&)> hotkeys;
    // Step 15, before the registered `Autostart` entry is made to follow the setting.
    std::function<void(SetupContext&)> autostart;
    // The store reactions of other subsystems (hotkeys, autostart, phraseHotkey) and the
    // toolbar's hide when toolbarEnabled turns false.
    std::function<void(SetupContext&, settings::StoreObserver&)> store_reactions;
    std::function<void(SetupContext&)> hide_toolbar;
};

// Step 12 as the program runs it: an empty TokenCache registered as a shared state.
void plug_token_cache(SetupSteps& steps);

// The data folder: the test profile's folder, else <configuration folder>/<application id>.
// Nothing when the configuration folder cannot be resolved.
std::optional<std::filesystem::path> data_folder(const Environment& env, const platform::Folders& folders);

// The three floating windows as they are created: hidden, in the order toolbar, popup, phrases.
std::vector<platform::WindowSpec> floating_window_specs();

// Runs the setup; an error text means the process must stop with it.
util::Result<std::shared_ptr<SetupContext>> setup(SetupPlatform& platform, const SetupSteps& steps);

}  // namespace orvanta::main
