#include "platform/windows/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/windows/handles.h"

namespace orvanta::platform::windows_backend {

std::optional<std::filesystem::path> known_folder(const GUID& id, bool create) {
    TaskMemory<wchar_t> path;
    const DWORD flags = create ? KF_FLAG_CREATE : 0;
    if (FAILED(SHGetKnownFolderPath(id, flags, nullptr, path.out())) || !path.get()) return std::nullopt;
    return std::filesystem::path(path.get());
}

std::optional<std::filesystem::path> KnownFolders::config() const {
    return known_folder(FOLDERID_RoamingAppData);
}

std::filesystem::path KnownFolders::temp() const {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
    std::filesystem::path folder(std::wstring(buffer, length));
    // GetTempPathW ends with a separator; the program joins names itself.
    return folder.parent_path();
}

std::optional<std::filesystem::path> KnownFolders::runtime() const {
    return known_folder(FOLDERID_LocalAppData);
}

}  // namespace orvanta::platform::windows_backend
