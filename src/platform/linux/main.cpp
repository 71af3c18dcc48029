// The orvanta executable on Linux: the start-up order of the program with the GTK/WebKitGTK
// shell, libcurl, the Unix-socket single-instance guard and the Secret Service protector.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/clipboard_x11.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/desktop_services_linux.h"
#include "platform/linux/files_posix.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/hotkey_registrar_x11.h"
#include "platform/linux/protector_secret_service.h"
#include "platform/linux/test_control.h"
#include "platform/linux/threads_posix.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/xdg_folders.h"
#include "platform/linux/xi2_hooks.h"
#include "platform/linux/xi2_input_state.h"

#include <gtk/gtk.h>

namespace {

using namespace orvanta;
using platform::linux_backend::GtkShell;

using main::stop_process;

void write_error(const std::string& text) { std::fputs(text.c_str(), stderr); }

// Does not return, so a caller needs no exit path of its own after it.
[[noreturn]] void startup_failed(const std::string& error) { main::stop_start(write_error, error); }

// The temporary folder is shared by all users, so the fallback name ends in the user id: user 1000
// gets a folder ending in "-1000" and cannot meet another user's instance there.
std::filesystem::path instance_folder(const platform::Folders& folders) {
    if (auto runtime = folders.runtime()) return *runtime / std::string(main::app_identifier);
    return folders.temp() / (std::string(main::app_identifier) + "-" + std::to_string(::getuid()));
}

// The error_code overload does not throw: when the working folder has been deleted, the result is
// an empty string and the start goes on.
std::string current_folder() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// The desktop side on X11: the desktop and AT-SPI ask each other (the caret of the focused
// application, the process of the foreground window), each through the other's pointer
// once both exist; XInput2's hooks and the desktop share the pointer state.
main::DesktopPlatform make_x11_desktop() {
    using namespace platform::linux_backend;
    // Plain pointers that own nothing. The objects belong to the DesktopPlatform returned below,
    // so the callbacks may run only while those objects live.
    struct Links {
        X11Desktop* desktop = nullptr;
        AtspiAccessibility* accessibility = nullptr;
    };
    // Both callbacks hold this by shared pointer, because they outlive the function that made it.
    auto links = std::make_shared<Links>();
    auto input = std::make_shared<InputState>();
    // The desktop is made first, so a caret question can come before the accessibility side
    // exists; it then gets no caret.
    auto desktop = std::make_unique<X11Desktop>(input, [links](std::uint32_t pid) -> std::optional<platform::Rect> {
        return links->accessibility ? links->accessibility->focused_caret(pid) : std::nullopt;
    });
    // Set before the accessibility object is made, since its callback uses this pointer without a
    // null check. Moving the unique_ptr into `made` later leaves the object where it is, so the
    // pointer stays good.
    links->desktop = desktop.get();
    auto accessibility = std::make_unique<AtspiAccessibility>(
        [links] { return links->desktop->window_pid(links->desktop->foreground_window()); });
    links->accessibility = accessibility.get();
    main::DesktopPlatform made;
    made.desktop = std::move(desktop);
    made.accessibility = std::move(accessibility);
    made.clipboard = std::make_unique<X11Clipboard>();
    made.hooks = std::make_unique<Xi2Hooks>(input);
    return made;
}

}  // namespace

// The locals are made in order of need: the guard comes before anything a second start should not
// create, GTK is ready before the shell, and the HTTP client exists before the shell that points
// at it. Keep that order when adding a part.
int main(int argc, char** argv) {
    platform::linux_backend::XdgFolders folders;
    const main::Environment env = main::read_environment(argc, argv, folders.temp());
    const bool profiled = main::test_profile(env).has_value();

    // One instance per user session; test profiles take no part. A later start ends here,
    // before any window, thread or file of its own exists.
    main::SecondStartRelay second_starts;
    // Stays null under a test profile, so profiled runs can exist beside the user's own instance
    // and beside each other.
    std::unique_ptr<platform::linux_backend::UnixSingleInstance> guard;
    if (!profiled) {
        guard = std::make_unique<platform::linux_backend::UnixSingleInstance>(
            instance_folder(folders), [](std::function<void()> task) {
                // GLib passes a single pointer to an idle callback, so the task is boxed on the
                // heap. The destroy function deletes the box when the source goes away, whether or
                // not it ran. g_idle_add_full may be called from any thread; the task itself runs
                // in the main loop.
                auto* boxed = new std::function<void()>(std::move(task));
                g_idle_add_full(G_PRIORITY_DEFAULT,
                                [](gpointer d) -> gboolean {
                                    (*static_cast<std::function<void()>*>(d))();
                                    // One run per task: G_SOURCE_CONTINUE here would repeat it on
                                    // every idle turn.
                                    return G_SOURCE_REMOVE;
                                },
                                boxed, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
            });
        // What a first instance receives from this start if one is running: the arguments and the
        // folder that relative paths in them refer to.
        platform::InstanceMessage mine{env.arguments, current_folder()};
        // Three outcomes: handed over to a running instance, which ends this process with code 0;
        // failed, which ends it with the guard's reason; anything else goes on as the first
        // instance.
        const auto role = guard->acquire(
            mine, [&second_starts](platform::InstanceMessage message) { second_starts.received(std::move(message)); });
        if (role == platform::InstanceRole::HandedOver) stop_process(0);
        if (role == platform::InstanceRole::Failed) startup_failed(guard->failure());
    }

    // Far less memory for the floating windows on machines without a GPU.
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);

    platform::linux_backend::PosixFiles files;
    const main::StartConfiguration config =
        main::start_configuration_or_stop(env, files, platform::linux_backend::run_with_stack, write_error);
    // gtk_init would end the process itself when there is no display. The checking form returns
    // false, so the failure takes our own error path.
    if (!gtk_init_check(&argc, &argv)) startup_failed("cannot open the display");

    platform::linux_backend::CurlHttpOptions http_options;
    // The allow rule is copied into the filter, which therefore does not depend on the life of
    // `config`.
    http_options.allow = [allow = config.allow](std::string_view url) { return main::url_allowed(allow, url); };
    if (config.endpoints.extra_ca_file) http_options.extra_ca_file = config.endpoints.extra_ca_file->string();
    platform::linux_backend::CurlHttp http(http_options);

    platform::linux_backend::ShellConfig shell_config;
    // Copies the page out of the table for each request. A path missing from the table gives
    // nullopt, which the shell takes as not found.
    shell_config.page = [](const std::string& path) -> std::optional<platform::linux_backend::PageAsset> {
        auto file = main::find_page(path);
        if (!file) return std::nullopt;
        return platform::linux_backend::PageAsset{std::string(file->bytes),
                                                  std::string(main::content_type(file->path))};
    };
    shell_config.security_policy = config.security_policy;
    shell_config.preload_scripts = {config.endpoints_script};
    for (auto label : main::window_labels) shell_config.windows.insert(std::string(label));
    // A plain pointer: `http` is declared before `shell`, so it is destroyed after it.
    shell_config.http = &http;
    GtkShell shell(shell_config);
    // The relay had to exist before the guard, whose callback refers to it, but the shell can be
    // attached only now.
    second_starts.attach(shell);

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

    // Declared outside the test block so that an opened control lives until the end of main and
    // not just to the end of the block. In other builds it stays null.
    std::unique_ptr<platform::linux_backend::TestControl> control;
#ifdef ORVANTA_TESTING
    // The control channel needs a test build, a test profile and a non-empty OV_TEST_CONTROL, all
    // three. If it was asked for and cannot open, the start fails instead of running without it.
    if (profiled) {
        if (const char* path = std::getenv("OV_TEST_CONTROL"); path && *path) {
            control = platform::linux_backend::TestControl::open(shell, path, [&http] { return http.live_requests(); });
            if (!control) startup_failed(std::string("cannot open the test control socket ") + path);
        }
    }
#endif

    main::SetupPlatform setup_platform{shell, folders, files, protector, states, env};
    // Has to outlive the steps: they are built on it, and the flow callback below refers to it.
    main::DesktopParts desktop_parts;
    // The maker is passed, not called, so nothing of the X11 desktop exists yet at this point.
    main::DesktopBackend desktop{make_x11_desktop,
                                 main::named_thread_spawner(platform::linux_backend::name_this_thread)};
    main::SetupSteps steps = main::desktop_steps(desktop_parts, shell, std::move(desktop));
    // The flow is read when the callback runs. Passing desktop_parts.flow itself would hand over
    // the value it has now, before run_program has gone through the steps.
    main::plug_hotkey_steps(steps, shell, [&desktop_parts] { return desktop_parts.flow; },
                            main::registrar_maker<platform::linux_backend::X11HotkeyRegistrar>());
    main::plug_token_cache(steps);
    const int code = main::run_program(setup_platform, dispatcher, steps, write_error, stop_process);
    stop_process(code);
}
