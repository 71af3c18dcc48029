// The program's command table. Each subsystem adds its commands here once the code that does
// their work exists; see dispatcher.h for how a registration reads.
#include "main/dispatcher.h"

#include "flow/flow.h"
#include "main/settings_window.h"
#include "main/tray.h"
#include "settings/store_commands.h"

namespace orvanta::main {
namespace {

using nlohmann::json;

void register_store_commands(Dispatcher& dispatcher) {
    dispatcher.add("store_get", Runs::sync, uses<flow::Flow>(), args(arg<json>("defaults")),
                   [](flow::Flow& flow, json defaults) { return settings::store_get(*flow.store(), defaults); });
    dispatcher.add("store_set", Runs::sync, uses<flow::Flow>(), args(arg<json::object_t>("patch")),
                   [](flow::Flow& flow, json::object_t patch) {
                       return settings::store_set(*flow.store(), flow.store_observer(), json(std::move(patch)));
                   });
    dispatcher.add("store_remove", Runs::sync, uses<flow::Flow>(), args(arg<std::vector<std::string>>("keys")),
                   [](flow::Flow& flow, std::vector<std::string> keys) {
                       return settings::store_remove(*flow.store(), flow.store_observer(), json(std::move(keys)));
                   });
}

void register_shell_commands(Dispatcher& dispatcher) {
    dispatcher.add("set_tray_labels", Runs::sync, uses<Tray>(), args(arg<TrayLabels>("labels")),
                   [](Tray& tray, TrayLabels labels) { return set_tray_labels(tray, labels); });
    dispatcher.add("open_settings_window", Runs::async, uses<platform::Shell>(),
                   args(arg<std::optional<std::string>>("page")),
                   [](platform::Shell& shell, std::optional<std::string> page) {
                       show_settings_window(shell, page);
                       return util::Result<json>::ok(nullptr);
                   });
}

}  // namespace

void register_commands(Dispatcher& dispatcher) {
    register_store_commands(dispatcher);
    register_shell_commands(dispatcher);
}

}  // namespace orvanta::main
