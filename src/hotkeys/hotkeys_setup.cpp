#include "hotkeys/hotkeys_setup.h"

#include <string>

#include "hotkeys/shortcut.h"

namespace orvanta::hotkeys {

std::shared_ptr<Hotkeys> make_hotkeys(platform::HotkeyRegistrar& registrar, std::shared_ptr<settings::Store> store,
                                      platform::Shell& shell) {
    HotkeysEnv env;
    env.registrar = &registrar;
    env.store = std::move(store);
    env.clock = &util::steady_clock();
    env.emit_changed = [&shell] { shell.emit_all(std::string(HOTKEYS_CHANGED_EVENT), nullptr); };
    env.spawn = spawn_detached;
    env.settings_window_open = [&shell] { return shell.has_window("settings"); };
    env.post_to_main = [&shell](std::function<void()> task) { shell.post(std::move(task)); };
    return std::make_shared<Hotkeys>(std::move(env));
}

void start_hotkeys(platform::HotkeyRegistrar& registrar, const std::shared_ptr<Hotkeys>& hotkeys,
                   const std::shared_ptr<flow::Flow>& flow) {
    registrar.set_handler(shortcut_handler(hotkeys, flow));
    hotkeys->register_hotkeys();
}

}  // namespace orvanta::hotkeys
