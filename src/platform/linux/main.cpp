// The orvanta executable on Linux: the start-up order of the program with the GTK/WebKitGTK
// shell, libcurl, the Unix-socket single-instance guard and the Secret Service protector.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "main/allow_list.h"
#include "main/autostart.h"
#include "main/dispatcher.h"
#include "main/endpoints.h"
#include "main/environment.h"
#include "main/identity.h"
#include "main/page_table.h"
#include "main/security_policy.h"
#include "main/setup.h"
#include "main/start.h"
#include "main/test_profile.h"
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/desktop_services_linux.h"
#include "platform/linux/files_posix.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/protector_secret_service.h"
#include "platform/linux/test_control.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/linux/xdg_folders.h"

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

    std::unique_ptr<platform::linux_backend::TestControl> control;
#ifdef ORVANTA_TESTING
    if (profiled) {
        if (const char* path = std::getenv("OV_TEST_CONTROL"); path && *path) {
            control = platform::linux_backend::TestControl::open(shell, path);
            if (!control) startup_failed(std::string("cannot open the test control socket ") + path);
        }
    }
#endif

    main::SetupPlatform setup_platform{shell, folders, files, protector, states, env};
    main::SetupSteps steps;
    const int code = main::run_program(setup_platform, dispatcher, steps, [](int c) { stop(c); });
    stop(code);
}
