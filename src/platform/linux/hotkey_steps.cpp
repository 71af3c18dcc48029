/*
 * Fills three setup steps that share one HotkeyParts: the state step makes the registrar and the
 * Hotkeys object, the start step connects them to the flow, and the store step registers again
 * after a change. The state step has to run first. Without it the start step returns its error
 * text and the change reaction does nothing.
 */
#include "platform/linux/hotkey_steps.h"

#include <string>

#include "hotkeys/hotkeys.h"
#include "hotkeys/hotkeys_setup.h"
#include "platform/linux/hotkey_registrar_x11.h"

namespace orvanta::platform::linux_backend {
namespace {

struct HotkeyParts {
    std::unique_ptr<X11HotkeyRegistrar> registrar;
    std::shared_ptr<hotkeys::Hotkeys> hotkeys;
};

}  // namespace

void plug_hotkey_steps(main::SetupSteps& steps, platform::Shell& shell,
                       std::function<std::shared_ptr<flow::Flow>()> flow) {
    // Kept for the life of the process, like the setup's other parts.
    auto parts = std::make_shared<HotkeyParts>();

    steps.hotkeys_state = [parts, &shell](main::SetupContext& ctx) {
        parts->registrar = std::make_unique<X11HotkeyRegistrar>();
        parts->hotkeys = hotkeys::make_hotkeys(*parts->registrar, ctx.store, shell);
        ctx.platform.states.put(parts->hotkeys);
    };
    steps.hotkeys = [parts, flow = std::move(flow)](main::SetupContext&) -> std::optional<std::string> {
        if (!parts->registrar || !parts->registrar->ok()) return std::string("the global hotkey registrar cannot be added");
        hotkeys::start_hotkeys(*parts->registrar, parts->hotkeys, flow());
        return std::nullopt;
    };
    auto earlier = std::move(steps.store_reactions);
    // Wraps the store reactions already in the steps rather than dropping them. The earlier ones
    // run first, so a hotkeys_changed they set is replaced by the one below.
    steps.store_reactions = [parts, earlier = std::move(earlier)](main::SetupContext& ctx,
                                                                    settings::StoreObserver& observer) {
        if (earlier) earlier(ctx, observer);
        observer.hotkeys_changed = [parts] {
            if (parts->hotkeys) parts->hotkeys->register_hotkeys();
        };
    };
}

}  // namespace orvanta::platform::linux_backend
