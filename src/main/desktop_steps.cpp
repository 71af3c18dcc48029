#include "main/desktop_steps.h"

#include <iostream>
#include <system_error>
#include <thread>

#include "flow/watcher.h"
#include "main/settings_window.h"
#include "util/clock.h"

namespace orvanta::main {
namespace {

flow::PhraseGate phrase_gate(DesktopParts& parts, std::shared_ptr<settings::Store> store) {
    return flow::make_phrase_gate(*parts.platform.desktop, *parts.platform.accessibility, std::move(store));
}

std::optional<std::string> make_flow(DesktopParts& p, platform::Shell& shell, const DesktopBackend& backend,
                                     SetupContext& ctx) {
    p.platform = backend.make();
    auto& desktop = *p.platform.desktop;
    auto& accessibility = *p.platform.accessibility;
    p.clipboard_ops =
        std::make_unique<flow::ClipboardOps>(*p.platform.clipboard, desktop, accessibility, util::steady_clock());
    p.mouse_hook = std::make_unique<flow::MouseHook>(desktop, p.platform.hooks.get());
    p.key_hook = std::make_unique<flow::KeyHookState>(*p.platform.hooks);

    p.debug_log = std::make_unique<DebugLog>(ctx.platform.env, ctx.platform.files);
    flow::FlowServices services{shell,
                                desktop,
                                accessibility,
                                *p.clipboard_ops,
                                util::steady_clock(),
                                p.mouse_hook.get(),
                                p.debug_log->line_writer(),
                                [&shell] { show_settings_window(shell, std::nullopt); }};
    p.flow = std::make_shared<flow::Flow>(services, p.channel, ctx.store);
    p.flow->set_store_observer(*ctx.observer);

    p.mouse_hook->set_up(p.channel);
    DesktopParts* parts = &p;
    if (!backend.spawn("ov-mouse-hook",
                       [parts] { flow::mouse_hook_thread(*parts->platform.hooks, *parts->mouse_hook, std::cerr); }))
        return "spawn hook thread";
    flow::update_key_hook(*p.key_hook, *ctx.store, p.channel, phrase_gate(p, ctx.store));
    if (!backend.spawn("ov-flow", [parts] { flow::watch_hook_events(parts->channel, parts->flow); }))
        return "spawn flow thread";
    ctx.platform.states.put(p.flow);
    return std::nullopt;
}

}  // namespace

ThreadSpawner named_thread_spawner(void (*name_this_thread)(const char* name)) {
    return [name_this_thread](const char* name, std::function<void()> body) {
        try {
            std::thread([name_this_thread, name, body = std::move(body)] {
                name_this_thread(name);
                body();
            }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
}

SetupSteps desktop_steps(DesktopParts& parts, platform::Shell& shell, DesktopBackend backend) {
    SetupSteps steps;
    steps.flow = [&parts, &shell, backend = std::move(backend)](SetupContext& ctx) {
        return make_flow(parts, shell, backend, ctx);
    };
    steps.windows_created = [&parts, &shell](SetupContext&) {
        if (auto popup = shell.native_id("popup")) parts.mouse_hook->set_popup_window(platform::WindowId{*popup});
        shell.on_window_moved([&parts](const std::string& label, int x, int y) {
            if (label == "popup") parts.flow->popup_moved(x, y);
        });
        shell.on_window_closed([&parts](const std::string& label) { parts.flow->window_closed(label); });
    };
    steps.store_reactions = [&parts](SetupContext& ctx, settings::StoreObserver& observer) {
        auto store = ctx.store;
        observer.phrase_hotkey_changed = [&parts, store] {
            flow::update_key_hook(*parts.key_hook, *store, parts.channel, phrase_gate(parts, store));
        };
    };
    steps.hide_toolbar = [&parts](SetupContext&) {
        if (parts.flow) parts.flow->hide_toolbar();
    };
    return steps;
}

}  // namespace orvanta::main
