// The orvanta executable on Linux: the start-up order of the program with the GTK/WebKitGTK
// shell, libcurl, the Unix-socket single-instance guard and the Secret Service protector.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>
#include <cstdlib>
#include <memory>
#include <string>

#include "flow/clipboard_ops.h"
#include "flow/flow.h"
#include "flow/hook_channel.h"
#include "flow/key_hook.h"
#include "flow/mouse_hook.h"
#include "flow/watcher.h"
#include "main/allow_list.h"
#include "main/autostart.h"
#include "main/debug_log.h"
#include "main/dispatcher.h"
#include "main/endpoints.h"
#include "main/environment.h"
#include "main/identity.h"
#include "main/page_table.h"
#include "main/security_policy.h"
#include "main/settings_window.h"
#include "main/setup.h"
#include "main/start.h"
#include "main/test_profile.h"
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/clipboard_x11.h"
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/desktop_services_linux.h"
#include "platform/linux/files_posix.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/hotkey_steps.h"
#include "platform/linux/protector_secret_service.h"
#include "platform/linux/test_control.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/xdg_folders.h"
#include "platform/linux/xi2_hooks.h"
#include "platform/linux/xi2_input_state.h"

#include <gtk/gtk.h>

namespace {

using namespace orvanta;
using platform::linux_backend::GtkShell;

[[noreturn]] void stop(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Threads of the program run on; no static destructor may run under them.
    std::_Exit(code);
}

[[noreturn]] void startup_failed(const std::string& error) {
    std::fprintf(stderr, "Orvanta 启动失败: %s\n", error.c_str());
    stop(1);
}

// The configuration the shell is built with.
struct Configuration {
    main::EndpointTable endpoints;
    main::AllowList allow;
    std::string security_policy;
    std::string endpoints_script;
    std::string error;
};

struct ConfigJob {
    const main::Environment* env;
    platform::Files* files;
    Configuration out;
};

// Made on a thread of its own with an 8 MiB stack, and awaited.
Configuration make_configuration(const main::Environment& env, platform::Files& files) {
    ConfigJob job{&env, &files, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
            auto* j = static_cast<ConfigJob*>(data);
            auto endpoints = main::resolve_endpoints(*j->env, *j->files);
            if (!endpoints) {
                j->out.error = endpoints.error;
                return nullptr;
            }
            j->out.endpoints = *endpoints.value;
            j->out.allow = main::allow_list(j->out.endpoints);
            j->out.security_policy = main::page_security_policy(main::page_script_hashes());
            j->out.endpoints_script = main::endpoints_page_script(j->out.endpoints);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (started != 0) {
        std::fprintf(stderr, "orvanta: cannot start the configuration thread\n");
        stop(1);
    }
    pthread_join(thread, nullptr);
    return job.out;
}

std::filesystem::path instance_folder(const platform::Folders& folders) {
    if (auto runtime = folders.runtime()) return *runtime / std::string(main::app_identifier);
    return folders.temp() / (std::string(main::app_identifier) + "-" + std::to_string(::getuid()));
}

std::string current_folder() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// The desktop side of the program: the X11 desktop, AT-SPI, the clipboard and the input
// hooks, with Flow and its threads. Made once by the setup and kept for the process.
struct DesktopParts {
    std::shared_ptr<platform::linux_backend::InputState> input =
        std::make_shared<platform::linux_backend::InputState>();
    std::unique_ptr<platform::linux_backend::AtspiAccessibility> accessibility;
    std::unique_ptr<platform::linux_backend::X11Desktop> desktop;
    std::unique_ptr<platform::linux_backend::X11Clipboard> clipboard;
    std::unique_ptr<platform::linux_backend::Xi2Hooks> hooks;
    std::unique_ptr<flow::ClipboardOps> clipboard_ops;
    std::unique_ptr<flow::MouseHook> mouse_hook;
    std::unique_ptr<flow::KeyHookState> key_hook;
    flow::HookSender channel = std::make_shared<flow::HookChannel>();
    // OV_DEBUG's trace of the capture decisions; lives as long as Flow's copies of its writer.
    std::unique_ptr<main::DebugLog> debug_log;
    std::shared_ptr<flow::Flow> flow;
};

// Starts a named thread of the program; false when it cannot be started.
bool spawn_named(const char* name, std::function<void()> body) {
    try {
        std::thread thread([name, body = std::move(body)] {
            pthread_setname_np(pthread_self(), name);
            body();
        });
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

main::SetupSteps desktop_steps(DesktopParts& parts, platform::Shell& shell) {
    using platform::linux_backend::AtspiAccessibility;
    main::SetupSteps steps;
    steps.flow = [&parts, &shell](main::SetupContext& ctx) -> std::optional<std::string> {
        auto* p = &parts;
        p->desktop = std::make_unique<platform::linux_backend::X11Desktop>(
            p->input, [p](std::uint32_t pid) -> std::optional<platform::Rect> {
                return p->accessibility ? p->accessibility->focused_caret(pid) : std::nullopt;
            });
        p->accessibility = std::make_unique<AtspiAccessibility>(
            [p] { return p->desktop->window_pid(p->desktop->foreground_window()); });
        p->clipboard = std::make_unique<platform::linux_backend::X11Clipboard>();
        p->hooks = std::make_unique<platform::linux_backend::Xi2Hooks>(p->input);
        p->clipboard_ops = std::make_unique<flow::ClipboardOps>(*p->clipboard, *p->desktop, *p->accessibility,
                                                                util::steady_clock());
        p->mouse_hook = std::make_unique<flow::MouseHook>(*p->desktop, p->hooks.get());
        p->key_hook = std::make_unique<flow::KeyHookState>(*p->hooks);

        p->debug_log = std::make_unique<main::DebugLog>(ctx.platform.env, ctx.platform.files);
        flow::FlowServices services{shell, *p->desktop, *p->accessibility, *p->clipboard_ops, util::steady_clock(),
                                    p->mouse_hook.get(), p->debug_log->line_writer(),
                                    [&shell] { main::show_settings_window(shell, std::nullopt); }};
        p->flow = std::make_shared<flow::Flow>(services, p->channel, ctx.store);
        p->flow->set_store_observer(*ctx.observer);

        p->mouse_hook->set_up(p->channel);
        if (!spawn_named("ov-mouse-hook", [p] { flow::mouse_hook_thread(*p->hooks, *p->mouse_hook, std::cerr); }))
            return "spawn hook thread";
        flow::update_key_hook(*p->key_hook, *ctx.store, p->channel,
                              flow::make_phrase_gate(*p->desktop, *p->accessibility, ctx.store));
        if (!spawn_named("ov-flow", [p] { flow::watch_hook_events(p->channel, p->flow); }))
            return "spawn flow thread";
        ctx.platform.states.put(p->flow);
        return std::nullopt;
    };
    steps.windows_created = [&parts, &shell](main::SetupContext&) {
        const auto toolbar = shell.native_id("toolbar");
        const auto popup = shell.native_id("popup");
        if (popup) parts.mouse_hook->set_popup_window(platform::WindowId{*popup});
        // Presses on these windows are caught by a grab on the windows themselves.
        parts.hooks->set_floating_windows(platform::WindowId{toolbar.value_or(0)}, platform::WindowId{popup.value_or(0)});
        shell.on_window_moved([&parts](const std::string& label, int x, int y) {
            if (label == "popup") parts.flow->popup_moved(x, y);
        });
        shell.on_window_closed([&parts](const std::string& label) { parts.flow->window_closed(label); });
    };
    steps.store_reactions = [&parts](main::SetupContext& ctx, settings::StoreObserver& observer) {
        auto store = ctx.store;
        observer.phrase_hotkey_changed = [&parts, store] {
            flow::update_key_hook(*parts.key_hook, *store, parts.channel,
                                  flow::make_phrase_gate(*parts.desktop, *parts.accessibility, store));
        };
    };
    steps.hide_toolbar = [&parts](main::SetupContext&) {
        if (parts.flow) parts.flow->hide_toolbar();
    };
    return steps;
}

}  // namespace

int main(int argc, char** argv) {
    platform::linux_backend::XdgFolders folders;
    const main::Environment env = main::read_environment(argc, argv, folders.temp());
    const bool profiled = main::test_profile(env).has_value();

    // One instance per user session; test profiles take no part. A later start ends here,
    // before any window, thread or file of its own exists.
    GtkShell* shell_for_guard = nullptr;
    std::unique_ptr<platform::linux_backend::UnixSingleInstance> guard;
    if (!profiled) {
        guard = std::make_unique<platform::linux_backend::UnixSingleInstance>(
            instance_folder(folders), [](std::function<void()> task) {
                auto* boxed = new std::function<void()>(std::move(task));
                g_idle_add_full(G_PRIORITY_DEFAULT,
                                [](gpointer d) -> gboolean {
                                    (*static_cast<std::function<void()>*>(d))();
                                    return G_SOURCE_REMOVE;
                                },
                                boxed, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
            });
        platform::InstanceMessage mine{env.arguments, current_folder()};
        const auto role = guard->acquire(mine, [&shell_for_guard](platform::InstanceMessage message) {
            if (shell_for_guard) main::on_second_instance(*shell_for_guard, message);
        });
        if (role == platform::InstanceRole::HandedOver) stop(0);
        if (role == platform::InstanceRole::Failed) startup_failed(guard->failure());
    }

    // Far less memory for the floating windows on machines without a GPU.
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);

    platform::linux_backend::PosixFiles files;
    Configuration config = make_configuration(env, files);
    if (!config.error.empty()) startup_failed(config.error);
    if (!gtk_init_check(&argc, &argv)) startup_failed("cannot open the display");

    platform::linux_backend::CurlHttpOptions http_options;
    http_options.allow = [allow = config.allow](std::string_view url) { return main::url_allowed(allow, url); };
    if (config.endpoints.extra_ca_file) http_options.extra_ca_file = config.endpoints.extra_ca_file->string();
    platform::linux_backend::CurlHttp http(http_options);

    platform::linux_backend::ShellConfig shell_config;
    shell_config.page = [](const std::string& path) -> std::optional<platform::linux_backend::PageAsset> {
        auto file = main::find_page(path);
        if (!file) return std::nullopt;
        return platform::linux_backend::PageAsset{std::string(file->bytes),
                                                  std::string(main::content_type(file->path))};
    };
    shell_config.security_policy = config.security_policy;
    shell_config.preload_scripts = {config.endpoints_script};
    for (auto label : main::window_labels) shell_config.windows.insert(std::string(label));
    shell_config.http = &http;
    GtkShell shell(shell_config);
    shell_for_guard = &shell;

    platform::linux_backend::SecretServiceProtector protector;
    main::SharedStates states;
    main::ThreadExecutor executor;
    main::Dispatcher dispatcher(states, executor);
    main::register_commands(dispatcher);
    // What the start-at-login, notification, download and site commands work with.
    auto executable = platform::linux_backend::own_executable().value_or(
        std::filesystem::path(env.arguments.empty() ? std::string("orvanta") : env.arguments.front()));
    states.put(std::make_shared<main::Autostart>(main::make_autostart(
        std::make_shared<platform::linux_backend::XdgAutostart>(folders, files, executable), env)));
    states.put<platform::DesktopServices>(std::make_shared<platform::linux_backend::LinuxDesktopServices>());
    states.put(std::make_shared<main::EndpointTable>(config.endpoints));
    // The HTTP facility for native requests (the credential refresh): it lives as long as
    // the process, so the registry holds it without owning it.
    states.put<platform::Http>(std::shared_ptr<platform::Http>(std::shared_ptr<void>(), &http));

    DesktopParts desktop_parts;
    std::unique_ptr<platform::linux_backend::TestControl> control;
#ifdef ORVANTA_TESTING
    if (profiled) {
        if (const char* path = std::getenv("OV_TEST_CONTROL"); path && *path) {
            using platform::linux_backend::TestControl;
            control = TestControl::open(shell, path, [&http] { return http.live_requests(); },
                                        [&desktop_parts]() -> TestControl::Grabs {
                                            const auto* hooks = desktop_parts.hooks.get();
                                            if (!hooks) return {};
                                            return {hooks->toolbar_grabbed(), hooks->popup_grabbed()};
                                        });
            if (!control) startup_failed(std::string("cannot open the test control socket ") + path);
        }
    }
#endif

    main::SetupPlatform setup_platform{shell, folders, files, protector, states, env};
    main::SetupSteps steps = desktop_steps(desktop_parts, shell);
    platform::linux_backend::plug_hotkey_steps(steps, shell, [&desktop_parts] { return desktop_parts.flow; });
    main::plug_token_cache(steps);
    const int code = main::run_program(setup_platform, dispatcher, steps, [](int c) { stop(c); });
    stop(code);
}
