// A later start for the single-instance tests: acquires the guard named by its first
// argument with the rest as its arguments, and exits with 20 + the role it got
// (20 first, 21 handed over, 22 alone).
#include <windows.h>

#include <string>

#include "platform/windows/single_instance_win32.h"
#include "platform/windows/wide.h"

int wmain(int argc, wchar_t** argv) {
    using namespace orvanta::platform;
    if (argc < 2) return 2;
    InstanceMessage mine;
    for (int i = 0; i < argc; ++i)
        if (i != 1) mine.args.push_back(windows_backend::from_wide(argv[i]));
    mine.cwd = "C:\\probe folder";
    windows_backend::Win32SingleInstance guard(argv[1]);
    const InstanceRole role = guard.acquire(mine, [](InstanceMessage) {});
    return 20 + static_cast<int>(role);
}
