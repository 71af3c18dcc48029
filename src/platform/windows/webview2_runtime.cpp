#include "platform/windows/webview2_runtime.h"

#include <windows.h>

#include <cstdlib>

#include "platform/windows/handles.h"

namespace orvanta::platform::windows_backend {
namespace {

std::optional<std::wstring> read_string(HKEY hive, const std::wstring& key, const wchar_t* name) {
    RegKey k;
    if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, k.out()) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t buffer[1024];
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::wstring text(buffer, size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

bool is_file(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::wstring> environment_folder() {
    const wchar_t* value = _wgetenv(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    if (!value || !*value) return std::nullopt;
    return std::wstring(value);
}

}  // namespace

const std::vector<std::wstring>& webview2_channels() {
    static const std::vector<std::wstring> channels = {
        L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // WebView2 Runtime
        L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // Beta
        L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // Dev
        L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // Canary
    };
    return channels;
}

std::filesystem::path runtime_dll(const std::filesystem::path& folder) {
    return folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

std::optional<WebView2Runtime> find_webview2_runtime(const RuntimeSearch& search) {
    if (search.environment) {
        if (auto folder = environment_folder()) {
            // A relative folder is taken from the executable's folder, as the loader does.
            std::filesystem::path base(*folder);
            if (base.is_relative()) {
                wchar_t exe[MAX_PATH];
                const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
                if (length > 0 && length < MAX_PATH) base = std::filesystem::path(exe).parent_path() / base;
            }
            const auto dll = runtime_dll(base);
            if (!is_file(dll)) return std::nullopt;
            return WebView2Runtime{dll, {}, true};
        }
    }
    std::vector<HKEY> hives;
    if (search.machine_wide) hives.push_back(HKEY_LOCAL_MACHINE);
    hives.push_back(HKEY_CURRENT_USER);
    for (HKEY hive : hives) {
        for (const auto& channel : webview2_channels()) {
            const auto folder = read_string(hive, search.client_state + channel, L"EBWebView");
            if (!folder || folder->empty()) continue;
            std::filesystem::path version_folder(*folder);
            if (!version_folder.has_filename()) version_folder = version_folder.parent_path();
            const auto dll = runtime_dll(version_folder);
            if (!is_file(dll)) continue;
            return WebView2Runtime{dll, version_folder.filename().wstring(), false};
        }
    }
    return std::nullopt;
}

}  // namespace orvanta::platform::windows_backend
