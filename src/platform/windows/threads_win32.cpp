#include "platform/windows/threads_win32.h"

#include <windows.h>

#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {

// SetThreadDescription came with Windows 10 1607 and is not in mingw-w64's headers: it is
// looked up, so an older kernel32 only costs the name.
void name_this_thread(const char* name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description) set_description(GetCurrentThread(), to_wide(name).c_str());
}

bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
    Handle thread(CreateThread(
        nullptr, stack_bytes,
        [](void* data) -> DWORD {
            (*static_cast<const std::function<void()>*>(data))();
            return 0;
        },
        const_cast<std::function<void()>*>(&body), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return false;
    WaitForSingleObject(thread.get(), INFINITE);
    return true;
}

}  // namespace orvanta::platform::windows_backend
