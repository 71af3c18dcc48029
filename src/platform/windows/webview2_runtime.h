#pragma once
// Finding the installed WebView2 runtime without the SDK's loader DLL: the EdgeUpdate
// client-state keys of the four release channels (stable first), machine-wide before per
// user, in the 32-bit registry view, name the runtime's version folder in their value
// "EBWebView"; the runtime's entry DLL lies below it. WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
// names a fixed-version runtime folder instead, as it does for the SDK's loader.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::platform::windows_backend {

struct WebView2Runtime {
    std::filesystem::path dll;  // ...\EBWebView\x64\EmbeddedBrowserWebView.dll
    std::wstring version;       // the version folder's name, e.g. 120.0.2210.91
    bool fixed_version = false; // named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
};

struct RuntimeSearch {
    // The client-state key (without the channel id) under each hive.
    std::wstring client_state = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
    bool machine_wide = true;  // HKEY_LOCAL_MACHINE before HKEY_CURRENT_USER
    bool environment = true;   // honour WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
};

// The channel ids in the order they are searched: stable, beta, dev, canary.
const std::vector<std::wstring>& webview2_channels();

// The entry DLL below a runtime's version folder (or a fixed-version folder).
std::filesystem::path runtime_dll(const std::filesystem::path& folder);

// The first channel whose folder holds the DLL; nothing when no runtime is installed (a
// key whose folder lacks the DLL, as after a broken uninstall, is passed over).
std::optional<WebView2Runtime> find_webview2_runtime(const RuntimeSearch& search = {});

}  // namespace orvanta::platform::windows_backend
