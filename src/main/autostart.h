#pragma once
// The start-at-login entry follows the setting `autostart` (a bool, default true).
// `sync_autostart` runs at start and after every change of the setting; `autostart_status`
// tells the settings window what the entry really is. Under a test profile the entry is
// never touched: the setting is only stored and the status says "not managed".
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/autostart.h"
#include "settings/store.h"

namespace orvanta::main {

struct Environment;

// The entry as the program manages it; registered as a shared state by the backend.
struct Autostart {
    std::shared_ptr<platform::AutostartRegistrar> registrar;
    // False under a test profile: then no registrar call is ever made.
    bool managed = true;
};

// The entry of this process: managed exactly when no test profile is active.
Autostart make_autostart(std::shared_ptr<platform::AutostartRegistrar> registrar, const Environment& env);

// The setting as the program reads it: a missing key or a value that is not a bool is true.
bool autostart_wanted(const settings::Store& store);

// Makes the entry follow the setting. Never fails: when the registrar cannot say whether the
// entry is in force nothing is changed, and a failed enable or disable is left for the next
// call. The setting is never written back.
void sync_autostart(const Autostart& autostart, const settings::Store& store);

// {"enabled": bool, "managed": bool}: the registrar's answer when managed (false when it
// cannot answer), else the stored setting.
nlohmann::json autostart_status(const Autostart& autostart, const settings::Store& store);

}  // namespace orvanta::main
