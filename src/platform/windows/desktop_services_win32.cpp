#include "platform/windows/desktop_services_win32.h"

#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>

#include "platform/windows/files_win32.h"
#include "platform/windows/handles.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/low_level_hooks.h"
#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {
namespace {

std::filesystem::path windows_folder() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"C:\\Windows";
    return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace

std::wstring explorer_select_arguments(const std::filesystem::path& file) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(file, ec);
    return L"/select,\"" + (ec ? file : absolute).wstring() + L"\"";
}

std::optional<std::filesystem::path> Win32DesktopServices::downloads_folder() {
    return known_folder(FOLDERID_Downloads, true);
}

std::optional<std::string> Win32DesktopServices::write_download(const std::filesystem::path& file,
                                                                std::string_view bytes) {
    if (file.native().find(L'\0') != std::wstring::npos) return system_error_text(ERROR_INVALID_NAME);
    if (!file.has_filename()) return system_error_text(ERROR_DIRECTORY);
    // Written beside the target and moved over it, so a failed write (a full disk) never
    // leaves the user's earlier file half replaced.
    std::filesystem::path temp = file;
    temp += L".orvanta-part";
    {
        Handle out(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (!out) return system_error_text(GetLastError());
        if (!write_all(out.get(), bytes) || !FlushFileBuffers(out.get())) {
            const DWORD error = GetLastError();
            out.reset();
            DeleteFileW(temp.c_str());
            return system_error_text(error);
        }
    }
    if (!MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        return system_error_text(error);
    }
    return std::nullopt;
}

void Win32DesktopServices::reveal_file(const std::filesystem::path& file) {
    // Explorer by its full path with one argument; no shell parses the file's name.
    const std::wstring explorer = (windows_folder() / L"explorer.exe").wstring();
    std::wstring command = L"\"" + explorer + L"\" " + explorer_select_arguments(file);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(explorer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

void Win32DesktopServices::open_url(const std::string& url) {
    // Only web addresses go to the URL handler; anything else could name a program.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return;
    ShellExecuteW(nullptr, L"open", to_wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::optional<std::string> Win32DesktopServices::notify(const std::string& title, const std::string& body) {
    NotifySink sink;
    {
        std::lock_guard lock(mu_);
        sink = sink_;
    }
    if (!sink) return std::string("no notification service");
    return sink(title, body);
}

void Win32DesktopServices::set_notify_sink(NotifySink sink) {
    std::lock_guard lock(mu_);
    sink_ = std::move(sink);
}

}  // namespace orvanta::platform::windows_backend
