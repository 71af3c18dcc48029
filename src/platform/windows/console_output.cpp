#include "platform/windows/console_output.h"

#include <windows.h>

#include "platform/windows/files_win32.h"
#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {

void write_standard_error(std::string_view utf8) {
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE) {
        // Started from a console without redirection: a GUI program has no handle of its own.
        if (AttachConsole(ATTACH_PARENT_PROCESS)) out = GetStdHandle(STD_ERROR_HANDLE);
    }
    if (!out || out == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        const std::wstring text = to_wide(utf8);
        DWORD written = 0;
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    write_all(out, utf8);
}

}  // namespace orvanta::platform::windows_backend
