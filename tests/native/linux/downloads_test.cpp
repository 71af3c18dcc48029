// Downloads, the file manager and the browser on a freedesktop desktop: the Downloads
// folder from the XDG user folders, complete replacement of a saved file, failures that
// start nothing, and programs started with their arguments as they are.
#include "platform/linux/desktop_services_linux.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "main/save_download.h"
#include "x11_session_support.h"

namespace orvanta::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // An unset variable and an empty one are kept apart: old_ has no value only when the
        // variable did not exist, and then it is removed again instead of being set to "".
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would put the old value back a second time, possibly over a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// A file that cannot be opened reads as an empty string, which opener_ran relies on while the
// record does not exist yet.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DownloadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ov-downloads-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        home = root / "home";
        fs::create_directories(home);
        // Records every start: one argument per line.
        opener = root / "opener";
        record = root / "record";
        // printf repeats its format for each argument, so a start with two arguments adds two
        // lines, and ">>" keeps the lines of earlier starts.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the main loop until the opener has been started `times` times (or a generous
    // time-out).
    bool opener_ran(int times = 1) {
        return testing_x11::wait_until([&] {
            // FALSE handles what is pending without blocking, so the record is looked at again
            // after each round. Callbacks on the default main context would not run if the test
            // merely slept.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            const auto text = read(record);
            // Lines are counted, not processes, so the number equals the starts only while each
            // start passes one argument without a newline.
            return std::count(text.begin(), text.end(), '\n') >= times;
        }, 10000);
    }

    fs::path root, home, opener, record;
};

TEST(XdgDownloadDir, ReadsTheUserDirsFile) {
    const fs::path home = "/home/li";
    struct Case {
        const char* name;
        std::string text;
        std::optional<fs::path> folder;
    };
    // In the escaped case the file holds $HOME/a\"b, so the quote after the backslash belongs to
    // the name and the next one ends the value. "home itself" also covers a last line without a
    // newline.
    const Case cases[] = {
        {"under home", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                       "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n", home / "下载"},
        {"absolute", "XDG_DOWNLOAD_DIR=\"/data/dl\"\n", fs::path("/data/dl")},
        {"home itself", "XDG_DOWNLOAD_DIR=\"$HOME\"", home},
        {"escaped quote", "XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"\n", home / "a\"b"},
        {"indented, later line wins", "XDG_DOWNLOAD_DIR=\"$HOME/one\"\n  XDG_DOWNLOAD_DIR=\"$HOME/two\"\n", home / "two"},
        {"relative is ignored", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", std::nullopt},
        {"commented out", "#XDG_DOWNLOAD_DIR=\"$HOME/x\"\n", std::nullopt},
        {"unterminated", "XDG_DOWNLOAD_DIR=\"$HOME/x\n", std::nullopt},
        {"none", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(xdg_download_dir(c.text, home), c.folder) << c.name;
}

TEST_F(DownloadsTest, FolderFromUserDirsElseHomeDownloadsMadeWhenMissing) {
    ScopedEnv h("HOME", home.string());
    // Points the lookup into the temporary folder, so the user-dirs.dirs of whoever runs the tests
    // cannot decide the result. The config folder does not exist yet, which gives the fallback
    // below.
    ScopedEnv c("XDG_CONFIG_HOME", (root / "config").string());
    LinuxDesktopServices services({opener});

    EXPECT_EQ(services.downloads_folder(), home / "Downloads");
    EXPECT_TRUE(fs::is_directory(home / "Downloads"));

    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
    // The same services object must give the new folder, so an answer remembered from the first
    // call would fail here.
    EXPECT_EQ(services.downloads_folder(), home / "Téléchargements");
    EXPECT_TRUE(fs::is_directory(home / "Téléchargements"));
}

TEST_F(DownloadsTest, SaveReplacesCompletelyAndShowsTheFile) {
    ScopedEnv h("HOME", home.string());
    ScopedEnv c("XDG_CONFIG_HOME", (root / "config").string());
    LinuxDesktopServices services({opener});
    const fs::path folder = home / "Downloads";

    // The slash and the colon each become "_", so the name stays one file in the folder and does
    // not point into a subfolder. The 100000 bytes prepare the replacement below.
    auto first = main::save_download(services, "账号/导出:1.json", std::string(100000, 'x'));
    ASSERT_TRUE(first) << first.error;
    const fs::path file = folder / "账号_导出_1.json";
    EXPECT_EQ(*first.value, nlohmann::json(file.string()));
    // No file manager answers on this bus, so the folder is opened instead.
    ASSERT_TRUE(opener_ran());
    EXPECT_EQ(read(record), folder.string() + "\n");

    // Only 14 bytes this time: if the old file were overwritten in place without being cut, the
    // rest of the 100000 would still follow them.
    auto second = main::save_download(services, "账号/导出:1.json", "{\"short\":true}");
    ASSERT_TRUE(second) << second.error;
    EXPECT_EQ(read(file), "{\"short\":true}");
    ASSERT_TRUE(opener_ran(2));
    EXPECT_EQ(read(record), folder.string() + "\n" + folder.string() + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // umask can only be read by setting it, so a value is set for a moment and the old one put
    // back. With a mask of 022 the saved file must have mode 0644, that of an ordinary new file.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    // Nothing but the saved file is left in the folder.
    std::vector<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
    EXPECT_EQ(entries, std::vector<fs::path>{file});
}

TEST_F(DownloadsTest, FailedWriteAnswersTheSystemTextAndStartsNothing) {
    ScopedEnv h("HOME", home.string());
    ScopedEnv config("XDG_CONFIG_HOME", (root / "config").string());
    LinuxDesktopServices services({opener});
    const fs::path folder = home / "Downloads";
    // The inner folder keeps "taken" from being empty, so it could not be cleared away by a plain
    // rmdir either.
    fs::create_directories(folder / "taken" / "inside");

    struct Case {
        const char* name;
        std::string file_name;
        std::string error;
    };
    // The error texts are compared word for word with the system's English messages. 300 bytes
    // exceed the 255 that common Linux file systems allow for one name.
    const Case cases[] = {
        {"a folder of that name", "taken", "Is a directory"},
        {"empty name: the folder itself", "", "Is a directory"},
        {"name too long", std::string(300, 'n'), "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = main::save_download(services, c.file_name, "data");
        EXPECT_FALSE(answer);
        EXPECT_EQ(answer.error, c.error);
    }
    // A NUL never reaches the backend (the name is cleaned), which refuses it all the same.
    EXPECT_EQ(services.write_download(folder / std::string("a\0b.txt", 7), "data"), "Invalid argument");
    // A start still waiting in the main loop gets its chance to run before the record is checked.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(fs::exists(record)) << "nothing may be shown after a failed write";
    std::vector<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
    EXPECT_EQ(entries, std::vector<fs::path>{folder / "taken"});
    // The explicit length 7 keeps the NUL inside the name. Passed on as a C string it would end
    // there, and the data would land in a file called "a".
    EXPECT_FALSE(fs::exists(folder / "a"));
}

TEST_F(DownloadsTest, AddressReachesTheOpenerAsOneArgument) {
    LinuxDesktopServices services({opener});
    // If a shell took this address apart, the ";" would end the first command and touch would
    // create "pwned", with $IFS standing in for the space.
    const std::string url = "https://127.0.0.1:8443/a.html;touch$IFS'" + (root / "pwned").string() + "' `id` $(id)";
    services.open_url(url);
    ASSERT_TRUE(opener_ran());
    // One line with the whole address shows one argument; an address split at its spaces would
    // give several lines.
    EXPECT_EQ(read(record), url + "\n");
    EXPECT_FALSE(fs::exists(root / "pwned"));
}

TEST_F(DownloadsTest, OpenerDoesNotInheritTheWebProcessesJitSetting) {
    // The opener records what it was given of the setting the shell makes for its web processes.
    std::ofstream(opener) << "#!/bin/sh\nprintf 'jit=%s\\n' \"${JSC_useJIT-unset}\" >> '" << record.string() << "'\n";
    // The "-unset" form without a colon prints "unset" only when the variable does not exist. If
    // it were passed on empty, the line would be "jit=" and the test would fail.
    fs::permissions(opener, fs::perms::owner_all);
    const char* before = std::getenv("JSC_useJIT");
    const std::string kept = before ? before : "";
    ::setenv("JSC_useJIT", "0", 1);
    LinuxDesktopServices services({opener});
    services.open_url("https://127.0.0.1:8443/a.html");
    // The result is kept until the variable is restored, because a failing ASSERT returns at once
    // and would leave the setting to later tests.
    const bool ran = opener_ran();
    if (before) ::setenv("JSC_useJIT", kept.c_str(), 1);
    else ::unsetenv("JSC_useJIT");
    ASSERT_TRUE(ran);
    EXPECT_EQ(read(record), "jit=unset\n");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
