#pragma once
// Runs a program of the build to its end with its standard output and error on one pipe.
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/windows/handles.h"

namespace orvanta::platform::windows_backend {

struct ProcessResult {
    DWORD code = ~0u;  // ~0: did not start or did not end in time
    std::string output;
};

// An argument as the C runtime's parser reads it back: quoted only when it holds a blank
// (some programs, start.exe among them, take a quoted switch for a file name).
inline std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    return L"\"" + argument + L"\"";
}

// `exe` may be a path of the build machine (/work/...): it is made absolute on the current
// drive, which under wine is the one that maps the host's root.
inline ProcessResult run_process(const char* exe, const std::vector<std::wstring>& arguments = {},
                                 DWORD timeout_ms = 60000) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_raw = nullptr;
    HANDLE write_raw = nullptr;
    if (!CreatePipe(&read_raw, &write_raw, &inherit, 0)) return {~0u, "no pipe"};
    Handle read_end(read_raw);
    Handle write_end(write_raw);
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = write_end.get();
    startup.hStdOutput = write_end.get();
    wchar_t full[MAX_PATH];
    GetFullPathNameW(std::filesystem::path(exe).c_str(), MAX_PATH, full, nullptr);
    std::wstring command = L"\"" + std::wstring(full) + L"\"";
    for (const auto& a : arguments) command += L" " + quoted(a);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(full, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return {~0u, "cannot start: " + std::to_string(GetLastError())};
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);
    write_end.reset();  // only the child holds the write end now: reading ends at its exit

    // Read on a thread of its own, so a program that never ends is ended at the time limit
    // (its end closes the pipe and so ends the reading) instead of holding the test forever.
    std::string output;
    std::thread reader([&output, pipe = read_end.get()] {
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    });
    const bool ended = WaitForSingleObject(process_handle.get(), timeout_ms) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process_handle.get(), 99);
        WaitForSingleObject(process_handle.get(), INFINITE);
    }
    reader.join();
    if (!ended) return {~0u, output};
    DWORD code = ~0u;
    GetExitCodeProcess(process_handle.get(), &code);
    return {code, output};
}

}  // namespace orvanta::platform::windows_backend
