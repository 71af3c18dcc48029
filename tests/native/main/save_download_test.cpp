// Saving a page's file into Downloads: the name rules, the answer, and what happens when the
// folder is missing or the write fails.
#include <gtest/gtest.h>

#include "fakes/fake_desktop_services.h"
#include "main/save_download.h"
#include "util/utf8_path.h"

namespace orvanta::main {
namespace {

using nlohmann::json;

// Each refused character becomes one underscore, even if it takes several bytes: the three bytes
// of U+202E in front of "txt.exe" give "_txt.exe". Characters are replaced before device names are
// looked for, so "aux:" becomes "aux_", which is no longer a device and gets no underscore in
// front.
TEST(DownloadFileName, CleansOnlyWhatWouldWriteAnotherFileOrDevice) {
    struct Case {
        // A `std::string` so that the name with a NUL byte inside reaches the function at its full
        // length of 8.
        std::string name;
        std::string file;
    };
    const Case cases[] = {
        {"account/export:2024.json", "account_export_2024.json"},
        {"\\/:*?\"<>|", "_________"},
        {"报价 单 Überblick.txt", "报价 单 Überblick.txt"},
        {" leading space kept", " leading space kept"},
        // Control characters and bidirectional overrides would hide what the name says.
        {std::string("tab\tbell\x07\x01.txt"), "tab_bell__.txt"},
        {"two\nlines.txt\r", "two_lines.txt_"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"del\x7F c1\xC2\x85\xC2\x9F end", "del_ c1__ end"},
        {"\xE2\x80\xAEtxt.exe", "_txt.exe"},
        {"a\xE2\x80\xAA" "b\xE2\x80\xAD" "c\xE2\x81\xA6" "d\xE2\x81\xA9" "e", "a_b_c_d_e"},
        {"line\xE2\x80\xA8" "para\xE2\x80\xA9", "line_para_"},
        {"keep \xE2\x80\xA7 \xE2\x81\xAA \xC2\xA0 \xE2\x80\x8F", "keep \xE2\x80\xA7 \xE2\x81\xAA \xC2\xA0 \xE2\x80\x8F"},
        {".hidden", ".hidden"},
        {"", ""},
        // Trailing dots and spaces would be dropped by some file systems.
        {"report.", "report_"},
        {"report. . ", "report____"},
        {".", "_"},
        {"..", "__"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        // Device names, with any extension and in any letter case.
        {"NUL", "_NUL"},
        {"nul.txt", "_nul.txt"},
        {"Com1.tar.gz", "_Com1.tar.gz"},
        {"LPT9", "_LPT9"},
        {"com0.log", "_com0.log"},
        {"CON .txt", "_CON .txt"},
        {"COM\xC2\xB9.txt", "_COM\xC2\xB9.txt"},
        {"conout$", "_conout$"},
        {"aux:", "aux_"},
        // Only the whole part before the first dot counts.
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"COM10", "COM10"},
        {"LPT", "LPT"},
        {"nul_x.txt", "nul_x.txt"},
        {"x.nul", "x.nul"},
    };
    for (const auto& c : cases) EXPECT_EQ(download_file_name(c.name), c.file) << "name: " << c.name;
}

TEST(SaveDownload, WritesCleanedNameAnswersPathThenReveals) {
    fakes::FakeDesktopServices services;
    const std::string content = "{\"email\":\"李@example.com\"}\n";
    // Both the slash and the colon become underscores, so the name stays a single file in
    // Downloads instead of pointing into a folder called "orvanta".
    auto answer = save_download(services, "orvanta/账号:导出.json", content);
    // Joined as the program joins it (a backslash on Windows).
    const std::filesystem::path file =
        std::filesystem::path("/home/user/Downloads") / util::path_from_utf8("orvanta_账号_导出.json");
    ASSERT_TRUE(answer) << answer.error;
    // The answer is the full path as a JSON string in UTF-8, whatever encoding the platform uses
    // for its paths.
    EXPECT_EQ(*answer.value, json(util::path_to_utf8(file)));
    EXPECT_EQ(services.files.at(file), content);
    // The file manager is asked to show exactly the file just written, once.
    EXPECT_EQ(services.revealed, std::vector<std::filesystem::path>{file});
}

TEST(SaveDownload, FailuresAnswerTheirTextAndShowNothing) {
    struct Case {
        const char* name;
        bool no_folder;
        std::string fail_path;
        std::string error;
    };
    const Case cases[] = {
        {"no Downloads folder", true, "", "unknown path"},
        {"write refused", false, "/home/user/Downloads/x.json", "Permission denied"},
        {"empty name is the folder itself", false, "/home/user/Downloads/", "Is a directory"},
    };
    {
        SCOPED_TRACE("over 64 MB");
        fakes::FakeDesktopServices services;
        // The limit is inclusive: one byte over `max_download_bytes` is refused before anything is
        // written, and exactly that many bytes are saved, as the last line of this block checks.
        auto answer = save_download(services, "big.json", std::string(max_download_bytes + 1, 'x'));
        EXPECT_FALSE(answer);
        EXPECT_EQ(answer.error, too_large_text);
        EXPECT_TRUE(services.files.empty());
        EXPECT_TRUE(save_download(services, "fits.json", std::string(max_download_bytes, 'x')));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeDesktopServices services;
        // Stands for a system that reports no Downloads folder.
        if (c.no_folder) services.downloads.reset();
        if (!c.fail_path.empty()) services.write_errors[c.fail_path] = c.error;
        // The name is taken from the path set to fail, so the write hits that entry. For
        // "/home/user/Downloads/" the file name part is empty, and joining an empty name to the
        // folder gives the same path with its trailing slash, hence "Is a directory".
        auto answer = save_download(services, c.fail_path.empty() ? "x.json" : std::filesystem::path(c.fail_path).filename().string(), "data");
        EXPECT_FALSE(answer);
        EXPECT_EQ(answer.error, c.error);
        EXPECT_TRUE(services.files.empty());
        // The folder must not be shown for a file that was never saved.
        EXPECT_TRUE(services.revealed.empty());
    }
}

}  // namespace
}  // namespace orvanta::main
