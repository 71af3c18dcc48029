// The XDG autostart entry in a real configuration folder: writing, reading back what the
// desktops write when the user switches it off, failures, the Exec quoting as GIO launches
// it, and the setting followed through sync_autostart.
#include "platform/linux/autostart_xdg.h"

#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "main/autostart.h"
#include "platform/linux/files_posix.h"
#include "x11_session_support.h"

namespace orvanta::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

class FixedFolders : public Folders {
public:
    std::optional<fs::path> config_folder;
    std::optional<fs::path> config() const override { return config_folder; }
    fs::path temp() const override { return "/tmp"; }
    std::optional<fs::path> runtime() const override { return std::nullopt; }
};

class XdgAutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ov-autostart-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        folders.config_folder = root / "config";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path entry() const { return root / "config" / "autostart" / "com.orvanta.desktop.desktop"; }
    void write_entry(const std::string& text) const {
        fs::create_directories(entry().parent_path());
        std::ofstream(entry(), std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    FixedFolders folders;
    PosixFiles files;
    fs::path program = "/opt/orvanta/orvanta";
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryDisableRemovesIt) {
    XdgAutostart registrar(folders, files, program);
    EXPECT_EQ(registrar.is_enabled(), std::optional<bool>(false));

    ASSERT_TRUE(registrar.enable());
    EXPECT_EQ(registrar.is_enabled(), std::optional<bool>(true));
    EXPECT_EQ(read(entry()),
              "[Desktop Entry]\nType=Application\nName=Orvanta\n"
              "Comment=Orvanta 桌面版支持划词翻译、输入框翻译、回译核对与起草回复\n"
              "Exec=\"/opt/orvanta/orvanta\" --autostart\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_FALSE(fs::exists(entry().parent_path() / "com.orvanta.desktop.tmp"));

    ASSERT_TRUE(registrar.disable());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_EQ(registrar.is_enabled(), std::optional<bool>(false));
    EXPECT_TRUE(registrar.disable()) << "an entry that is already gone counts as removed";
}

TEST_F(XdgAutostartTest, EntriesSwitchedOffOrForAnotherProgramAreNotInForce) {
    XdgAutostart registrar(folders, files, program);
    const std::string head = "[Desktop Entry]\nType=Application\nName=Orvanta\n";
    const std::string ours = "Exec=\"/opt/orvanta/orvanta\" --autostart\n";
    struct Case {
        const char* name;
        std::string text;
        bool in_force;
    };
    const Case cases[] = {
        {"ours", head + ours, true},
        {"ours, switched on explicitly", head + ours + "X-GNOME-Autostart-enabled=true\nHidden=false\n", true},
        {"hidden by the user", head + ours + "Hidden=true\n", false},
        {"switched off in the start-up list", head + ours + "X-GNOME-Autostart-enabled=false\n", false},
        {"another executable", head + "Exec=/old/place/orvanta --autostart\n", false},
        {"without the argument", head + "Exec=\"/opt/orvanta/orvanta\"\n", false},
        {"not a desktop entry", "garbage without groups\n", false},
        {"empty file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_entry(c.text);
        EXPECT_EQ(registrar.is_enabled(), std::optional<bool>(c.in_force));
        // Enabling always leaves our own entry in force.
        ASSERT_TRUE(registrar.enable());
        EXPECT_EQ(registrar.is_enabled(), std::optional<bool>(true));
    }
}

TEST_F(XdgAutostartTest, UnreadableEntryOrUnknownFolderFails) {
    // A folder where the entry should be: it can be neither read, replaced nor removed.
    fs::create_directories(entry() / "inside");
    XdgAutostart registrar(folders, files, program);
    EXPECT_EQ(registrar.is_enabled(), std::nullopt);
    EXPECT_FALSE(registrar.enable());
    EXPECT_FALSE(registrar.disable());

    folders.config_folder.reset();
    EXPECT_EQ(registrar.is_enabled(), std::nullopt);
    EXPECT_FALSE(registrar.enable());
    EXPECT_FALSE(registrar.disable());
}

TEST(DesktopExec, QuotingFollowsTheDesktopEntryRules) {
    struct Case {
        std::string argument;
        std::string quoted;
    };
    const Case cases[] = {
        {"/usr/bin/orvanta", "\"/usr/bin/orvanta\""},
        {"/a b/c", "\"/a b/c\""},
        {"/q\"uote", "\"/q\\\"uote\""},
        {"/$HOME/`id`", "\"/\\$HOME/\\`id\\`\""},
        {"/back\\slash", "\"/back\\\\slash\""},
        {"/100%/%f", "\"/100%%/%%f\""},
        {"/it's;&|<>", "\"/it's;&|<>\""},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.argument), c.quoted) << c.argument;
    // The string rule comes on top: a backslash inside a quoted argument is four in the file.
    EXPECT_EQ(desktop_string_value(desktop_exec_argument("/a\\b")), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(desktop_string_value("line\nbreak\ttab"), "line\\nbreak\\ttab");
}

// The entry as a session starts it: GIO reads the file and runs its Exec line. A program path
// full of characters that mean something to a shell must arrive as itself, with exactly
// the one argument "--autostart". (A "%" is left out here: the entry writes it as "%%" as the
// rules ask, but GIO checks that the program exists before it undoes that.)
TEST_F(XdgAutostartTest, SessionStartsTheExactExecutableWithAutostart) {
    const fs::path folder = root / "odd dir $HOME `id` 'q' \"dq\" \\ ;&";
    fs::create_directories(folder);
    const fs::path script = folder / "orvanta";
    const fs::path record = root / "record";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);

    XdgAutostart registrar(folders, files, script);
    ASSERT_TRUE(registrar.enable());
    EXPECT_EQ(registrar.is_enabled(), std::optional<bool>(true));

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry().c_str());
    ASSERT_NE(info, nullptr) << "GIO refused the entry";
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << (error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(info);

    ASSERT_TRUE(testing_x11::wait_until([&] { return read(record).find('\n') != std::string::npos &&
                                                      read(record).ends_with("--autostart\n"); }));
    EXPECT_EQ(read(record), script.string() + "\n--autostart\n");
}

// The setting followed with the real entry: a first start creates it, switching off removes
// it, and the same value again restores an entry the user deleted meanwhile.
TEST_F(XdgAutostartTest, EntryFollowsTheSettingThroughSync) {
    fakes::FakeFiles store_files;
    fakes::FakeProtector protector;
    auto store = settings::Store::load("/home/u/.config/com.orvanta.desktop", store_files, protector);
    auto registrar = std::make_shared<XdgAutostart>(folders, files, program);
    const main::Autostart autostart{registrar, true};

    main::sync_autostart(autostart, *store);
    EXPECT_TRUE(fs::exists(entry()));
    EXPECT_EQ(main::autostart_status(autostart, *store), (nlohmann::json{{"enabled", true}, {"managed", true}}));

    store->set({{"autostart", false}});
    main::sync_autostart(autostart, *store);
    EXPECT_FALSE(fs::exists(entry()));

    store->set({{"autostart", true}});
    main::sync_autostart(autostart, *store);
    ASSERT_TRUE(fs::exists(entry()));
    fs::remove(entry());
    EXPECT_EQ(main::autostart_status(autostart, *store), (nlohmann::json{{"enabled", false}, {"managed", true}}));
    store->set({{"autostart", true}});
    main::sync_autostart(autostart, *store);
    EXPECT_TRUE(fs::exists(entry()));

    // Under a test profile the entry is left as it is, whatever the setting says.
    store->set({{"autostart", false}});
    main::sync_autostart(main::Autostart{registrar, false}, *store);
    EXPECT_TRUE(fs::exists(entry()));
}

TEST(OwnExecutable, IsThisTestProgram) {
    auto path = own_executable();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->is_absolute());
    EXPECT_EQ(path->filename(), "linux_tests");
}

TEST(OwnExecutable, ReplacedFileStillNamesItsPlace) {
    EXPECT_EQ(executable_from_link("/usr/bin/orvanta (deleted)"), "/usr/bin/orvanta");
    EXPECT_EQ(executable_from_link("/opt/my (deleted) tools/orvanta"), "/opt/my (deleted) tools/orvanta");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
