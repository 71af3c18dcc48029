// orvanta.exe: the start-up order of the program on Windows. The WebView2 shell is looked
// for first of all the desktop parts: without an installed runtime the program stops with
// the start-up failure message instead of running without windows.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "main/allow_list.h"
#include "main/endpoints.h"
#include "main/environment.h"
#include "main/identity.h"
#include "main/test_profile.h"
#include "main/page_table.h"
#include "main/security_policy.h"
#include "platform/windows/console_output.h"
#include "platform/windows/files_win32.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/single_instance_win32.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/wide.h"

namespace {

using namespace orvanta;
namespace win = platform::windows_backend;

[[noreturn]] void stop(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Threads of the program run on; no static destructor may run under them.
    std::_Exit(code);
}

[[noreturn]] void startup_failed(const std::string& error) {
    win::write_standard_error("Orvanta 启动失败: " + error + "\n");
    stop(1);
}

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

DWORD WINAPI make_configuration_thread(void* data) {
    auto* job = static_cast<ConfigJob*>(data);
    auto endpoints = main::resolve_endpoints(*job->env, *job->files);
    if (!endpoints) {
        job->out.error = endpoints.error;
        return 0;
    }
    job->out.endpoints = *endpoints.value;
    job->out.allow = main::allow_list(job->out.endpoints);
    job->out.security_policy = main::page_security_policy(main::page_script_hashes());
    job->out.endpoints_script = main::endpoints_page_script(job->out.endpoints);
    return 0;
}

// Made on a thread of its own with an 8 MiB stack, and awaited.
Configuration make_configuration(const main::Environment& env, platform::Files& files) {
    ConfigJob job{&env, &files, {}};
    HANDLE thread = CreateThread(nullptr, 8u * 1024u * 1024u, make_configuration_thread, &job,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        win::write_standard_error("orvanta: cannot start the configuration thread\n");
        stop(1);
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return job.out;
}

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    win::KnownFolders folders;
    const std::vector<std::string> arguments = utf8_arguments(argc, argv);
    std::vector<const char*> argument_pointers;
    for (const auto& a : arguments) argument_pointers.push_back(a.c_str());
    const main::Environment env =
        main::read_environment(static_cast<int>(argument_pointers.size()), argument_pointers.data(), folders.temp());

    const bool profiled = main::test_profile(env).has_value();

    // WebView2 wants a single-threaded apartment on the thread that owns the windows.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) startup_failed("cannot initialise COM");

    // One instance per user session; test profiles take no part. A later start ends here,
    // before any window, thread or file of its own exists.
    std::unique_ptr<win::Win32SingleInstance> guard;
    if (!profiled) {
        guard = std::make_unique<win::Win32SingleInstance>(win::to_wide(main::app_identifier));
        platform::InstanceMessage mine{env.arguments, current_folder()};
        // The settings window opener takes the hand-over once the window shell exists.
        const auto role = guard->acquire(mine, [](platform::InstanceMessage) {});
        if (role == platform::InstanceRole::HandedOver) stop(0);
        if (role == platform::InstanceRole::Failed) startup_failed(guard->failure());
    }

    win::Win32Files files;
    Configuration config = make_configuration(env, files);
    if (!config.error.empty()) startup_failed(config.error);

    const auto runtime = win::find_webview2_runtime();
    if (!runtime) startup_failed("the WebView2 runtime is not installed");

    // The WebView2 window shell is not part of this build yet.
    startup_failed("this build has no WebView2 shell yet");
}
