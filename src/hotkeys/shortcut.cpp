#include "hotkeys/shortcut.h"

#include "flow/hotkey_actions.h"

namespace orvanta::hotkeys {

void on_shortcut(Hotkeys& hotkeys, const std::shared_ptr<flow::Flow>& flow, const platform::Hotkey& hotkey,
                 platform::HotkeyState state, const std::function<void(std::function<void()>)>& spawn) {
    const auto action = hotkeys.action_for(hotkey, state);
    if (!action) return;
    void (*body)(std::shared_ptr<flow::Flow>) = nullptr;
    if (*action == "summon") body = flow::summon_thread;
    else if (*action == "input") body = flow::input_thread;
    else if (*action == "phrase") body = flow::phrase_thread;
    if (!body) return;
    spawn([body, flow] { body(flow); });
}

platform::HotkeyHandler shortcut_handler(std::shared_ptr<Hotkeys> hotkeys, std::shared_ptr<flow::Flow> flow) {
    return [hotkeys = std::move(hotkeys), flow = std::move(flow)](const platform::Hotkey& hotkey,
                                                                   platform::HotkeyState state) {
        on_shortcut(*hotkeys, flow, hotkey, state);
    };
}

}  // namespace orvanta::hotkeys
