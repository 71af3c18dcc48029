// The known folders of the wine prefix's user, a download written into Downloads through
// the save command's own path, and the file operations the store relies on.
#include <windows.h>

#include <fstream>

#include <gtest/gtest.h>

#include "main/save_download.h"
#include "platform/windows/desktop_services_win32.h"
#include "platform/windows/files_win32.h"
#include "platform/windows/known_folders.h"
#include "util/utf8_path.h"

namespace orvanta::platform::windows_backend {
namespace {

TEST(KnownFolders, AnswerTheUsersFolders) {
    KnownFolders folders;
    const auto config = folders.config();
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->is_absolute());
    // The configuration belongs in the roaming part of the user's application data and the runtime
    // files in the local part; swapping the two would still give valid folders, so the names are
    // checked.
    EXPECT_EQ(config->filename(), L"Roaming");
    const auto runtime = folders.runtime();
    ASSERT_TRUE(runtime);
    EXPECT_EQ(runtime->filename(), L"Local");
    EXPECT_TRUE(std::filesystem::is_directory(folders.temp()));
    // A path that ends in a separator has an empty filename, which is what this would catch.
    EXPECT_TRUE(folders.temp().has_filename()) << "no trailing separator";
}

TEST(Downloads, SaveWritesIntoDownloadsAndReplacesAnEarlierFile) {
    Win32DesktopServices services;
    const auto folder = services.downloads_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    // The expected name has an underscore for both the slash and the colon of the requested one; a
    // slash left in would name a subfolder.
    const auto file = *folder / L"orvanta_账号_导出.json";
    // Clears what an interrupted run may have left; removing a file that is not there is no error.
    std::filesystem::remove(file);

    // The command's own path: the cleaned name joined to Downloads, then written.
    const auto target = *folder / util::path_from_utf8(main::download_file_name("orvanta/账号:导出.json"));
    // This stops the test on a mismatch, since the lines below write to `target` but read and
    // remove `file`.
    ASSERT_EQ(target, file);
    // No value means success, otherwise the answer is an error text. The second write goes to the
    // same name and must replace the content, not add to it or pick another name.
    EXPECT_EQ(services.write_download(target, "{\"v\":1}"), std::nullopt);
    EXPECT_EQ(services.write_download(target, "{\"v\":2}\n"), std::nullopt);
    Win32Files files;
    EXPECT_EQ(files.read_file(file), "{\"v\":2}\n");
    EXPECT_FALSE(std::filesystem::exists(file.wstring() + L".orvanta-part"));
    std::filesystem::remove(file);

    // A missing parent folder is not created; the write fails with a text that is not empty.
    const auto error = services.write_download(*folder / L"missing-folder" / L"x.json", "x");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->empty());
    // Joining an empty name only adds a separator, so the target is the folder.
    EXPECT_TRUE(services.write_download(*folder / L"", "x")) << "the folder itself is no file";
}

TEST(Downloads, ExplorerSelectsTheAbsolutePath) {
    EXPECT_EQ(explorer_select_arguments(L"C:\\Users\\u\\Downloads\\a b.json"),
              L"/select,\"C:\\Users\\u\\Downloads\\a b.json\"");
    // The result depends on the current directory, so only its beginning and the drive separator
    // are checked.
    const auto relative = explorer_select_arguments(L"a.json");
    EXPECT_EQ(relative.find(L"/select,\""), 0u);
    EXPECT_NE(relative.find(L":\\"), std::wstring::npos) << "made absolute";
}

TEST(Win32Files, ReplaceAppendAndOwnership) {
    Win32Files files;
    // The process id keeps runs at the same time out of each other's folder.
    const auto folder = KnownFolders().temp() / (L"ov-files-" + std::to_wstring(GetCurrentProcessId()));
    // Neither level exists yet, so the call must create the parent as well.
    ASSERT_TRUE(files.create_private_folder(folder / L"inner"));
    EXPECT_TRUE(files.create_private_folder(folder / L"inner")) << "an existing folder is accepted";
    EXPECT_TRUE(files.owned_by_current_user(folder / L"inner"));
    // A path that does not exist counts as not owned.
    EXPECT_FALSE(files.owned_by_current_user(folder / L"absent"));

    const auto settings = folder / L"settings.json";
    EXPECT_FALSE(files.read_file(settings));
    ASSERT_TRUE(files.replace_file(settings, "first"));
    // The length 7 keeps the NUL and what follows it; reading back the same 7 bytes shows that
    // neither writing nor reading stops at it.
    ASSERT_TRUE(files.replace_file(settings, std::string("sec\0ond", 7)));
    EXPECT_EQ(files.read_file(settings), std::string("sec\0ond", 7));
    // No temporary file may stay beside the settings after a replace.
    EXPECT_FALSE(std::filesystem::exists(folder / L"settings.tmp"));

    const auto log = folder / L"debug.log";
    // The first append creates the file, and each one adds its own newline, so callers pass the
    // line without it.
    ASSERT_TRUE(files.append_line(log, "one"));
    ASSERT_TRUE(files.append_line(log, "two 二"));
    EXPECT_EQ(files.read_file(log), "one\ntwo 二\n");
    ASSERT_TRUE(files.copy_file(log, folder / L"copy.log"));
    EXPECT_EQ(files.read_file(folder / L"copy.log"), "one\ntwo 二\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
