#include "main/setup.h"

#include <thread>

#include "main/api_keys.h"
#include "main/autostart.h"
#include "main/identity.h"
#include "main/settings_window.h"
#include "main/test_profile.h"
#include "platform/desktop_services.h"

namespace orvanta::main {
namespace {

using SetupResult = util::Result<std::shared_ptr<SetupContext>>;

platform::WindowSpec floating(std::string label, std::string page, platform::WindowKind kind, double w, double h) {
    platform::WindowSpec spec;
    spec.label = std::move(label);
    spec.page = std::move(page);
    spec.title = std::string(product_name);
    spec.kind = kind;
    spec.width = w;
    spec.height = h;
    spec.visible = false;
    return spec;
}

// The start-at-login entry follows the setting, when the backend registered its registrar.
void sync_registered_autostart(const SharedStates& states, const settings::Store& store) {
    if (auto autostart = states.find<Autostart>()) sync_autostart(*autostart, store);
}

// The store's notices reach every window and the native reactions.
std::shared_ptr<settings::StoreObserver> make_observer(SetupContext& ctx, const SetupSteps& steps) {
    auto observer = std::make_shared<settings::StoreObserver>();
    platform::Shell& shell = ctx.platform.shell;
    observer->emit_changed = [&shell](const std::string& payload) {
        shell.emit_all(std::string(settings::STORE_CHANGED_EVENT), nlohmann::json::parse(payload, nullptr, false));
    };
    SetupContext* c = &ctx;
    auto hide_toolbar = steps.hide_toolbar;
    observer->autostart_changed = [c] { sync_registered_autostart(c->platform.states, *c->store); };
    observer->toolbar_enabled_changed = [c, hide_toolbar](bool enabled) {
        if (c->tray) c->tray->set_toggle_checked(enabled);
        if (!enabled && hide_toolbar) hide_toolbar(*c);
    };
    if (steps.store_reactions) steps.store_reactions(ctx, *observer);
    return observer;
}

// A settings file that could not be read (kept aside as settings.bad) is told once, through
// a notification sent off the main thread so a slow notification service never holds the start.
void tell_settings_unreadable(const SharedStates& states) {
    auto services = states.find<platform::DesktopServices>();
    if (!services) return;
    std::thread([services] {
        (void)services->notify(std::string(settings::UNREADABLE_SETTINGS_TITLE),
                               std::string(settings::UNREADABLE_SETTINGS_BODY));
    }).detach();
}

TrayActions tray_actions(SetupContext& ctx) {
    platform::Shell* shell = &ctx.platform.shell;
    SetupContext* c = &ctx;
    TrayActions actions;
    actions.show_settings = [shell] { show_settings_window(*shell, std::nullopt); };
    actions.toggle_toolbar = [c] {
        // The new value comes from the store, not from the item's own mark, so the two
        // agree after every click even when they disagreed before.
        const bool enabled = c->store->get_bool("toolbarEnabled", true);
        settings::apply_patch(*c->store, *c->observer, nlohmann::json{{"toolbarEnabled", !enabled}});
    };
    actions.quit = [shell] { shell->request_exit(0); };
    return actions;
}

}  // namespace

std::optional<std::filesystem::path> data_folder(const Environment& env, const platform::Folders& folders) {
    if (auto profile = test_profile(env)) return profile;
    auto config = folders.config();
    if (!config) return std::nullopt;
    return *config / std::string(app_identifier);
}

std::vector<platform::WindowSpec> floating_window_specs() {
    using platform::WindowKind;
    return {
        floating("toolbar", "toolbar.html", WindowKind::Overlay, 420, 60),
        floating("popup", "popup.html", WindowKind::Overlay, 372, 200),
        floating("phrases", "phrases.html", WindowKind::Picker, 484, 410),
    };
}

SetupResult setup(SetupPlatform& platform, const SetupSteps& steps) {
    auto ctx = std::make_shared<SetupContext>(SetupContext{platform, {}, nullptr, nullptr, nullptr});

    // Data folder. A folder that cannot be created is ignored: saves then fail quietly.
    auto folder = data_folder(platform.env, platform.folders);
    if (!folder) return SetupResult::fail("the user's configuration folder cannot be resolved");
    ctx->data_folder = *folder;
    if (test_profile(platform.env)) {
        // The temporary folder is shared with other users: a profile folder someone else
        // made first is not used.
        if (!prepare_test_profile_folder(*folder, platform.files))
            return SetupResult::fail("the test profile folder " + folder->string() + " is not private");
    } else {
        (void)platform.files.create_private_folder(*folder);
    }

    // Settings store. It never fails.
    ctx->store = settings::Store::load(*folder, platform.files, platform.protector);
    ctx->observer = make_observer(*ctx, steps);
    settings::announce_late_secrets(ctx->store, ctx->observer);
    if (ctx->store->settings_newly_unreadable()) tell_settings_unreadable(platform.states);
    platform.states.put(ctx->store);
    platform.states.put(ctx->observer);
    // The shell itself, for commands that address windows; it outlives every command.
    platform.states.put(std::shared_ptr<platform::Shell>(std::shared_ptr<void>(), &platform.shell));

    // Flow, the hook state and the threads; Flow becomes a shared state.
    if (steps.flow)
        if (auto error = steps.flow(*ctx)) return SetupResult::fail(*error);

    // The floating windows, in this order; one that cannot be created ends the setup.
    for (const auto& spec : floating_window_specs()) {
        if (!platform.shell.create_window(spec))
            return SetupResult::fail("the window " + spec.label + " could not be created");
    }
    if (steps.windows_created) steps.windows_created(*ctx);

    // Tray menu and icon, then the tray as a shared state.
    auto tray = create_tray(platform.shell, *ctx->store, tray_actions(*ctx));
    if (!tray) return SetupResult::fail(tray.error);
    ctx->tray = *tray.value;
    platform.states.put(ctx->tray);

    if (steps.hotkeys_state) steps.hotkeys_state(*ctx);
    if (steps.token_cache) steps.token_cache(*ctx);
    if (steps.hotkeys)
        if (auto error = steps.hotkeys(*ctx)) return SetupResult::fail(*error);
    if (steps.autostart) steps.autostart(*ctx);
    sync_registered_autostart(platform.states, *ctx->store);

    // Every start without a translation key opens the settings window, except at login.
    if (!has_api_key(*ctx->store) && !started_by_autostart(platform.env))
        show_settings_window(platform.shell, std::nullopt);
    return SetupResult::ok(ctx);
}

}  // namespace orvanta::main
