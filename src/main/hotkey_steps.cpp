#include "main/hotkey_steps.h"

#include <string>

#include "hotkeys/hotkeys.h"
#include "hotkeys/hotkeys_setup.h"

namespace orvanta::main {
namespace {

struct HotkeyParts {
    MadeRegistrar made;
    std::shared_ptr<hotkeys::Hotkeys> hotkeys;
};

}  // namespace

void plug_hotkey_steps(SetupSteps& steps, platform::Shell& shell, std::function<std::shared_ptr<flow::Flow>()> flow,
                       RegistrarMaker make_registrar) {
    // Kept for the life of the process, like the setup's other parts.
    auto parts = std::make_shared<HotkeyParts>();

    steps.hotkeys_state = [parts, &shell, make_registrar = std::move(make_registrar)](SetupContext& ctx) {
        parts->made = make_registrar();
        if (!parts->made.registrar) return;  // the hotkeys step then fails the setup
        parts->hotkeys = hotkeys::make_hotkeys(*parts->made.registrar, ctx.store, shell);
        ctx.platform.states.put(parts->hotkeys);
    };
    steps.hotkeys = [parts, flow = std::move(flow)](SetupContext&) -> std::optional<std::string> {
        if (!parts->made.registrar || !parts->made.usable)
            return std::string("the global hotkey registrar cannot be added");
        hotkeys::start_hotkeys(*parts->made.registrar, parts->hotkeys, flow());
        return std::nullopt;
    };
    auto earlier = std::move(steps.store_reactions);
    steps.store_reactions = [parts, earlier = std::move(earlier)](SetupContext& ctx,
                                                                    settings::StoreObserver& observer) {
        if (earlier) earlier(ctx, observer);
        observer.hotkeys_changed = [parts] {
            if (parts->hotkeys) parts->hotkeys->register_hotkeys();
        };
    };
}

}  // namespace orvanta::main
