// The store on a real disk with the keyring-backed protector: what reaches the disk, with
// which permissions, and that a later start reads the secrets back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/linux/files_posix.h"
#include "platform/linux/protector_secret_service.h"
#include "settings/store.h"

namespace orvanta::settings {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the store against real files and a real keyring. Each test gets a fresh folder under /tmp,
// while the key name carries the process ID, so test processes running side by side do not share a
// key.
class StoreOnDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "needs the session bus of scripts/x-session.sh";
        }
        // mkdtemp writes the final name over the X's in place, so this must be a modifiable array.
        char pattern[] = "/tmp/ov-store-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // Neither "config" nor the folder below it exists yet, so create_private_folder has to
        // make both levels.
        folder = root / "config" / "io.orvanta.desktop";
        ASSERT_TRUE(files.create_private_folder(folder));
    }
    void TearDown() override {
        // gtest runs TearDown even after SetUp skipped or failed, and root is then still empty.
        if (!root.empty()) fs::remove_all(root);
        protector.forget_key();
    }

    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a folder with
    // mode 02700 would not pass as 0700. If stat fails, the zeroed struct yields 0.
    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    fs::path root;
    fs::path folder;
    platform::linux_backend::PosixFiles files;
    platform::linux_backend::SecretServiceProtector protector{"store-test-" + std::to_string(::getpid())};
};

TEST_F(StoreOnDiskTest, SecretsReachTheDiskOnlyProtectedAndReadBack) {
    const auto store = Store::load(folder, files, protector);
    store->set({{"apiKey", "sk-live-secret-1"}, {"ovRefresh", "refresh-credential"}, {"uiLang", "en"},
                {"qzebCache", {{"h", "x"}}}});

    const std::string on_disk = *files.read_file(folder / "settings.json");
    EXPECT_EQ(on_disk.find("sk-live-secret-1"), std::string::npos);
    EXPECT_EQ(on_disk.find("refresh-credential"), std::string::npos);
    EXPECT_TRUE(json::parse(on_disk).at("apiKey").get<std::string>().starts_with("dpapi:"));
    // The cache value goes to its own file as bare JSON, without its "qzebCache" key.
    EXPECT_EQ(files.read_file(folder / "cache.json"), R"({"h":"x"})");
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "settings.json"), 0600u);
    EXPECT_EQ(mode_of(folder / "cache.json"), 0600u);
    EXPECT_FALSE(fs::exists(folder / "settings.tmp"));
    EXPECT_FALSE(fs::exists(folder / "cache.tmp"));

    // A second protector under the same name has to get the key from the keyring, not from the
    // first one's memory.
    platform::linux_backend::SecretServiceProtector later_start{"store-test-" + std::to_string(::getpid())};
    const auto reloaded = Store::load(folder, files, later_start);
    EXPECT_EQ(reloaded->get(nullptr), store->get(nullptr));
}

TEST_F(StoreOnDiskTest, AKeyTypedIntoTheFileIsProtectedAtStart) {
    // The plain key is in place before the load, and no set() follows, so starting the store must
    // itself rewrite the file.
    ASSERT_TRUE(files.replace_file(folder / "settings.json", R"({"deepseekKey": "sk-typed"})"));
    const auto store = Store::load(folder, files, protector);
    EXPECT_EQ(store->get_string("deepseekKey", ""), "sk-typed");
    EXPECT_EQ(files.read_file(folder / "settings.json")->find("sk-typed"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::settings
