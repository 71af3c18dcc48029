// orvanta.exe carries its main icon (resource id 1) in the sizes the shell asks for, which
// the notification-area icon falls back to.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace orvanta::platform::windows_backend {
namespace {

#pragma pack(push, 2)
// The icon group resource's layout (the ICO directory with resource ids for offsets).
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
struct GroupHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

struct Module {
    HMODULE handle = nullptr;
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
};

TEST(IconResource, ExecutableHasTheMainIconInEverySize) {
    wchar_t full[MAX_PATH];
    GetFullPathNameW(std::filesystem::path(OV_ORVANTA_EXE).c_str(), MAX_PATH, full, nullptr);
    Module exe{LoadLibraryExW(full, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
    ASSERT_TRUE(exe.handle) << GetLastError();

    HRSRC group = FindResourceW(exe.handle, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_TRUE(group);
    const auto* header = static_cast<const GroupHeader*>(LockResource(LoadResource(exe.handle, group)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->type, 1);  // icons, not cursors
    std::set<int> sizes;
    const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
    for (WORD i = 0; i < header->count; ++i) {
        sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].bits, 32);
        EXPECT_TRUE(FindResourceW(exe.handle, MAKEINTRESOURCEW(entries[i].id), RT_ICON)) << entries[i].id;
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128}));

    // The size the notification area takes loads as an icon of that size.
    HICON small = static_cast<HICON>(LoadImageW(exe.handle, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
    ASSERT_TRUE(small);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(small, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(bitmap.bmHeight, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(small);
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
