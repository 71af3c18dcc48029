// orvanta.exe: the start-up order of the program on Windows with the WebView2 shell, WinHTTP,
// the named-mutex single-instance guard and DPAPI. The WebView2 runtime is looked for before
// the shell is made: without an installed runtime the program stops with the start failure
// message instead of running without windows.
#include <windows.h>
#include <objbase.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "main/autostart.h"
#include "main/desktop_steps.h"
#include "main/dispatcher.h"
#include "main/endpoints.h"
#include "main/environment.h"
#include "main/hotkey_steps.h"
#include "main/identity.h"
#include "main/page_table.h"
#include "main/setup.h"
#include "main/start.h"
#include "main/start_configuration.h"
#include "main/test_profile.h"
#include "platform/windows/autostart_run_key.h"
#include "platform/windows/clipboard_win32.h"
#include "platform/windows/console_output.h"
#include "platform/windows/desktop_services_win32.h"
#include "platform/windows/files_win32.h"
#include "platform/windows/hotkey_registrar_win32.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/low_level_hooks.h"
#include "platform/windows/protector_dpapi.h"
#include "platform/windows/single_instance_win32.h"
#include "platform/windows/threads_win32.h"
#include "platform/windows/uia_accessibility.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/webview2_shell.h"
#include "platform/windows/wide.h"
#include "platform/windows/win32_desktop.h"
#include "platform/windows/winhttp_client.h"

namespace {

using namespace orvanta;
namespace win = platform::windows_backend;
using main::stop_process;

void write_error(const std::string& text) { win::write_standard_error(text); }

[[noreturn]] void startup_failed(const std::string& error) { main::stop_start(write_error, error); }

std::string current_folder() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : win::from_wide(cwd.native());
}

std::vector<std::string> utf8_arguments(int argc, wchar_t** argv) {
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) out.push_back(win::from_wide(argv[i] ? argv[i] : L""));
    return out;
}

main::DesktopPlatform make_win32_desktop() {
    main::DesktopPlatform made;
    made.desktop = std::make_unique<win::Win32Desktop>();
    made.accessibility = std::make_unique<win::UiaAccessibility>();
    made.clipboard = std::make_unique<win::Win32Clipboard>();
    made.hooks = std::make_unique<win::Win32Hooks>();
    return made;
}

// The views' own profile (cookies, caches, local storage) in the program's data folder, so
// a test profile keeps its pages' state apart as it keeps its settings.
std::filesystem::path webview_data_folder(const main::Environment& env, const platform::Folders& folders) {
    auto data = main::data_folder(env, folders);
    if (!data) startup_failed("the user's configuration folder cannot be resolved");
    return *data / L"WebView2";
}

win::PageServing page_serving(const main::StartConfiguration& config) {
    win::PageServing serving;
    serving.find = [](std::string_view path) -> std::optional<win::PageAsset> {
        auto file = main::find_page(path);
        if (!file) return std::nullopt;
        return win::PageAsset{file->bytes, main::content_type(file->path)};
    };
    serving.security_policy = config.security_policy;
    return serving;
}

// Balloons belong to the tray icon of the window thread. A notice from another thread (the
// unreadable-settings notice) is queued there; nobody waits for its outcome.
win::NotifySink balloon_sink(win::WebView2Shell& shell) {
    return [&shell](const std::string& title, const std::string& body) -> std::optional<std::string> {
        if (shell.on_main_thread()) return shell.show_balloon(title, body);
        shell.post([&shell, title, body] { (void)shell.show_balloon(title, body); });
        return std::nullopt;
    };
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    win::KnownFolders folders;
    const std::vector<std::string> arguments = utf8_arguments(argc, argv);
    std::vector<const char*> argument_pointers;
    for (const auto& a : arguments) argument_pointers.push_back(a.c_str());
    const main::Environment env =
        main::read_environment(static_cast<int>(argument_pointers.size()), argument_pointers.data(), folders.temp());
    const bool profiled = main::test_profile(env).has_value();

    // One instance per user session; test profiles take no part. A later start ends here,
    // before any window, thread or file of its own exists. The guard's message window
    // belongs to this thread, so a hand-over arrives only while it pumps messages: the
    // relay keeps one that comes before the shell exists.
    main::SecondStartRelay second_starts;
    std::unique_ptr<win::Win32SingleInstance> guard;
    if (!profiled) {
        guard = std::make_unique<win::Win32SingleInstance>(win::to_wide(main::app_identifier));
        platform::InstanceMessage mine{env.arguments, current_folder()};
        const auto role = guard->acquire(
            mine, [&second_starts](platform::InstanceMessage message) { second_starts.received(std::move(message)); });
        if (role == platform::InstanceRole::HandedOver) stop_process(0);
        if (role == platform::InstanceRole::Failed) startup_failed(guard->failure());
    }

    // WebView2 wants a single-threaded apartment on the thread that owns the windows. It is
    // entered after the guard, since such an apartment keeps a hidden window of its own.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) startup_failed("cannot initialise COM");

    win::Win32Files files;
    const main::StartConfiguration config =
        main::start_configuration_or_stop(env, files, win::run_with_stack, write_error);

    const auto runtime = win::find_webview2_runtime();
    if (!runtime) startup_failed("the WebView2 runtime is not installed");

    // WinHTTP trusts the system's certificate store only; a test CA has to be installed
    // there, so the endpoint table's extra CA file has no use here.
    win::WinHttpOptions http_options;
    http_options.allow = [allow = config.allow](std::string_view url) { return main::url_allowed(allow, url); };
    win::WinHttpClient http(http_options);

    win::WebView2ShellConfig shell_config;
    shell_config.runtime = *runtime;
    shell_config.user_data_folder = webview_data_folder(env, folders);
    shell_config.serving = page_serving(config);
    shell_config.preload_scripts = {config.endpoints_script};
    for (auto label : main::window_labels) shell_config.windows.insert(std::string(label));
    shell_config.http = &http;
    win::WebView2Shell shell(std::move(shell_config));
    second_starts.attach(shell);

    win::DpapiProtector protector;
    main::SharedStates states;
    main::ThreadExecutor executor;
    main::Dispatcher dispatcher(states, executor);
    main::register_commands(dispatcher);
    // What the start-at-login, notification, download and site commands work with. The Run
    // value quotes the path, so a folder with blanks in its name starts this executable.
    const std::string started_as = env.arguments.empty() ? std::string("orvanta.exe") : env.arguments.front();
    auto executable = win::own_executable().value_or(std::filesystem::path(win::to_wide(started_as)));
    states.put(std::make_shared<main::Autostart>(
        main::make_autostart(std::make_shared<win::RunKeyAutostart>(executable), env)));
    auto services = std::make_shared<win::Win32DesktopServices>();
    services->set_notify_sink(balloon_sink(shell));
    states.put<platform::DesktopServices>(services);
    states.put(std::make_shared<main::EndpointTable>(config.endpoints));
    // The HTTP facility for native requests (the credential refresh): it lives as long as
    // the process, so the registry holds it without owning it.
    states.put<platform::Http>(std::shared_ptr<platform::Http>(std::shared_ptr<void>(), &http));

    main::SetupPlatform setup_platform{shell, folders, files, protector, states, env};
    main::DesktopParts desktop_parts;
    main::DesktopBackend desktop{make_win32_desktop, main::named_thread_spawner(win::name_this_thread)};
    main::SetupSteps steps = main::desktop_steps(desktop_parts, shell, std::move(desktop));
    main::plug_hotkey_steps(steps, shell, [&desktop_parts] { return desktop_parts.flow; },
                            main::registrar_maker<win::Win32HotkeyRegistrar>());
    main::plug_token_cache(steps);
    const int code = main::run_program(setup_platform, dispatcher, steps, write_error, stop_process);
    stop_process(code);
}
