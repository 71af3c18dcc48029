#include "main/autostart.h"

#include "main/environment.h"
#include "main/test_profile.h"

namespace orvanta::main {

Autostart make_autostart(std::shared_ptr<platform::AutostartRegistrar> registrar, const Environment& env) {
    return Autostart{std::move(registrar), !test_profile(env).has_value()};
}

bool autostart_wanted(const settings::Store& store) { return store.get_bool("autostart", true); }

void sync_autostart(const Autostart& autostart, const settings::Store& store) {
    if (!autostart.managed || !autostart.registrar) return;
    const bool want = autostart_wanted(store);
    const auto enabled = autostart.registrar->is_enabled();
    if (!enabled) return;
    // The outcome is not checked: the next start or change of the setting tries again, and
    // the setting stays what the user chose.
    if (want && !*enabled) (void)autostart.registrar->enable();
    if (!want && *enabled) (void)autostart.registrar->disable();
}

nlohmann::json autostart_status(const Autostart& autostart, const settings::Store& store) {
    bool enabled = false;
    if (!autostart.managed) {
        enabled = autostart_wanted(store);
    } else if (autostart.registrar) {
        enabled = autostart.registrar->is_enabled().value_or(false);
    }
    return {{"enabled", enabled}, {"managed", autostart.managed}};
}

}  // namespace orvanta::main
