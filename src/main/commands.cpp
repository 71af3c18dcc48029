// The program's command table. Each subsystem adds its commands here once the code that does
// their work exists; see dispatcher.h for how a registration reads.
#include "main/dispatcher.h"

#include <future>

#include "account/credential_refresh.h"
#include "account/token_cache.h"
#include "flow/clipboard_ops.h"
#include "flow/flow.h"
#include "flow/replace.h"
#include "flow/toolbar_action.h"
#include "hotkeys/hotkeys.h"

#include "flow/flow.h"
#include "main/app_info.h"
#include "main/endpoints.h"
#include "main/autostart.h"
#include "main/notify.h"
#include "main/open_site.h"
#include "main/save_download.h"
#include "main/settings_window.h"
#include "main/setup.h"
#include "main/tray.h"
#include "settings/store_commands.h"
#include "util/clock.h"

namespace orvanta::main {
namespace {

using nlohmann::json;

// Runs the task on the main thread and waits for it; at once when already there.
void run_on_main_thread(platform::Shell& shell, const std::function<void()>& task) {
    if (shell.on_main_thread()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    shell.post([&task, &done] {
        task();
        done.set_value();
    });
    finished.wait();
}

// The store's observer for the page commands: they save on the serial worker, and the
// notice with its reactions (the hotkey registration above all) goes back to the main thread.
settings::StoreObserver page_store_observer(flow::Flow& flow) {
    settings::StoreObserver observer = flow.store_observer();
    platform::Shell* shell = &flow.services().shell;
    observer.deliver = [shell](const std::function<void()>& notice) { run_on_main_thread(*shell, notice); };
    return observer;
}

// The store commands run one after the other off the main thread, in the order the pages
// called them: a large save never holds the window up, and a read after a change sees it.
void register_store_commands(Dispatcher& dispatcher) {
    dispatcher.add("store_get", Runs::serial, uses<flow::Flow>(), args(arg<json>("defaults")),
                   [](flow::Flow& flow, json defaults) { return settings::store_get(*flow.store(), defaults); });
    dispatcher.add("store_set", Runs::serial, uses<flow::Flow>(), args(arg<json::object_t>("patch")),
                   [](flow::Flow& flow, json::object_t patch) {
                       return settings::store_set(*flow.store(), page_store_observer(flow), json(std::move(patch)));
                   });
    dispatcher.add("store_remove", Runs::serial, uses<flow::Flow>(), args(arg<std::vector<std::string>>("keys")),
                   [](flow::Flow& flow, std::vector<std::string> keys) {
                       return settings::store_remove(*flow.store(), page_store_observer(flow), json(std::move(keys)));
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

// The capture, write-back and floating-window commands, and the hotkey commands of the
// settings window.
void register_flow_commands(Dispatcher& dispatcher) {
    using nlohmann::json;
    using Answer = util::Result<json>;
    const auto done = [] { return Answer::ok(nullptr); };

    dispatcher.add("window_ready", Runs::sync, uses<flow::Flow>(), args(arg<std::string>("label")),
                   [done](flow::Flow& flow, std::string label) { flow.window_ready(label); return done(); });
    dispatcher.add("toolbar_layout", Runs::sync, uses<flow::Flow>(), args(arg<double>("w"), arg<double>("h")),
                   [done](flow::Flow& flow, double w, double h) { flow.toolbar_layout(w, h); return done(); });
    dispatcher.add("popup_layout", Runs::sync, uses<flow::Flow>(), args(arg<double>("w"), arg<double>("h")),
                   [done](flow::Flow& flow, double w, double h) { flow.popup_layout(w, h); return done(); });
    dispatcher.add("popup_close", Runs::sync, uses<flow::Flow>(), args(),
                   [done](flow::Flow& flow) { flow.hide_popup(); return done(); });
    dispatcher.add("popup_interactive", Runs::sync, uses<flow::Flow>(), args(arg<bool>("on")),
                   [done](flow::Flow& flow, bool on) { flow.popup_interactive(on); return done(); });
    dispatcher.add("phrase_cancel", Runs::sync, uses<flow::Flow>(), args(arg<bool>("refocus")),
                   [done](flow::Flow& flow, bool refocus) { flow.phrase_cancel(refocus); return done(); });
    dispatcher.add("remember_lang", Runs::sync, uses<flow::Flow>(), args(arg<std::string>("lang")),
                   [done](flow::Flow& flow, std::string lang) { flow.remember_lang(lang); return done(); });

    dispatcher.add("toolbar_action", Runs::async_pool, uses<flow::Flow>(), args(arg<std::string>("act")),
                   [](flow::Flow& flow, std::string act) { return flow::toolbar_action(flow, act); });
    dispatcher.add("replace_selection", Runs::async_pool, uses<flow::Flow>(),
                   args(arg<std::string>("text"), arg<std::optional<std::string>>("expected")),
                   [](flow::Flow& flow, std::string text, std::optional<std::string> expected) {
                       return flow::replace_selection(flow, text, expected);
                   });
    dispatcher.add("replace_input", Runs::async_pool, uses<flow::Flow>(),
                   args(arg<std::string>("text"), arg<std::optional<std::string>>("expected")),
                   [](flow::Flow& flow, std::string text, std::optional<std::string> expected) {
                       return flow::replace_input(flow, text, expected);
                   });
    dispatcher.add("undo_replace", Runs::async_pool, uses<flow::Flow>(), args(),
                   [](flow::Flow& flow) { return flow::undo_replace(flow); });
    dispatcher.add("phrase_insert", Runs::async_pool, uses<flow::Flow>(), args(arg<std::string>("text")),
                   [](flow::Flow& flow, std::string text) { return flow::phrase_insert(flow, text); });
    // The popup's copy buttons: ordinary text left on the clipboard. A write that failed
    // answers "clipboard", so the page never tells the user it copied what it did not.
    dispatcher.add("copy_text", Runs::sync, uses<flow::Flow>(), args(arg<std::string>("text")),
                   [done](flow::Flow& flow, std::string text) {
                       if (!flow.services().clipboard.copy_text(text)) return Answer::fail("clipboard");
                       return done();
                   });

    dispatcher.add("hotkey_status", Runs::sync, uses<hotkeys::Hotkeys>(), args(),
                   [](hotkeys::Hotkeys& hotkeys) { return Answer::ok(hotkeys.hotkey_status()); });
    dispatcher.add("hotkey_try", Runs::sync, uses<hotkeys::Hotkeys>(), args(arg<std::string>("text")),
                   [](hotkeys::Hotkeys& hotkeys, std::string text) { return Answer::ok(hotkeys.hotkey_try(text)); });
    dispatcher.add("hotkeys_suspend", Runs::sync, uses<hotkeys::Hotkeys>(), args(arg<bool>("on")),
                   [done](hotkeys::Hotkeys& hotkeys, bool on) { hotkeys.hotkeys_suspend(on); return done(); });
}

// Version, notifications, the start-at-login status, downloads and the maker's site pages.
void register_service_commands(Dispatcher& dispatcher) {
    using Answer = util::Result<json>;
    using platform::DesktopServices;
    dispatcher.add("app_info", Runs::sync, uses<>(), args(), [] { return Answer::ok(app_info()); });
    dispatcher.add("notify", Runs::sync, uses<DesktopServices>(), args(arg<std::string>("title"), arg<std::string>("body")),
                   [](DesktopServices& services, std::string title, std::string body) {
                       return notify(services, title, body);
                   });
    dispatcher.add("autostart_status", Runs::sync, uses<Autostart, settings::Store>(), args(),
                   [](Autostart& autostart, settings::Store& store) {
                       return Answer::ok(autostart_status(autostart, store));
                   });
    // The write runs on the blocking pool: the page's answer waits, the window does not.
    dispatcher.add("save_download", Runs::async_pool, uses<DesktopServices>(),
                   args(arg<std::string>("name"), arg<std::string>("content")),
                   [](DesktopServices& services, std::string name, std::string content) {
                       return save_download(services, name, content);
                   });
    dispatcher.add("open_site", Runs::sync, uses<DesktopServices, EndpointTable>(), args(arg<std::string>("page")),
                   [](DesktopServices& services, EndpointTable& endpoints, std::string page) {
                       return open_site(services, endpoints, page);
                   });
}

// The access credential of the account: exchanged under the TokenCache lock, which is
// taken before any store lock (the store's own lock is taken per operation inside it).
void register_account_commands(Dispatcher& dispatcher) {
    using Answer = util::Result<json>;
    using account::TokenCache;
    dispatcher.add("account_access", Runs::async, uses<flow::Flow, TokenCache, platform::Http, EndpointTable>(),
                   args(arg<bool>("force")),
                   [](flow::Flow& flow, TokenCache& tokens, platform::Http& http, EndpointTable& endpoints,
                      bool force) {
                       const account::RefreshService service{http, util::steady_clock(),
                                                             endpoints.base(Service::account).url()};
                       auto access = account::account_access(tokens, *flow.store(), flow.store_observer(), service, force);
                       if (!access) return Answer::fail(access.error);
                       return Answer::ok(*access.value);
                   });
    dispatcher.add("account_set_access", Runs::async, uses<TokenCache>(),
                   args(arg<std::string>("refresh"), arg<std::string>("access"), arg<WholeSeconds>("expiresIn")),
                   [](TokenCache& tokens, std::string refresh, std::string access, WholeSeconds expires_in) {
                       account::account_set_access(tokens, util::steady_clock(), refresh, access, expires_in);
                       return Answer::ok(nullptr);
                   });
}

}  // namespace

void plug_token_cache(SetupSteps& steps) {
    steps.token_cache = [](SetupContext& ctx) { ctx.platform.states.put(std::make_shared<account::TokenCache>()); };
}

void register_commands(Dispatcher& dispatcher) {
    register_account_commands(dispatcher);
    register_flow_commands(dispatcher);
    register_store_commands(dispatcher);
    register_shell_commands(dispatcher);
    register_service_commands(dispatcher);
}

}  // namespace orvanta::main
