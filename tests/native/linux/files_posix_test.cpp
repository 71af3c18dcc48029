// The POSIX file operations against a real temporary folder.
#include "platform/linux/files_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <fstream>

#include <gtest/gtest.h>

namespace orvanta::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

class PosixFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ov-files-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    static void write_plain(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root;
    PosixFiles files;
};

TEST_F(PosixFilesTest, ReplaceWritesAPrivateFileThroughItsSibling) {
    const fs::path target = root / "settings.json";
    write_plain(target, "old");
    ::chmod(target.c_str(), 0644);
    write_plain(root / "settings.tmp", "left over from a failed save");

    ASSERT_TRUE(files.replace_file(target, std::string("new\0bytes", 9)));

    EXPECT_EQ(files.read_file(target), std::string("new\0bytes", 9));
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_FALSE(fs::exists(root / "settings.tmp"));
}

TEST_F(PosixFilesTest, AFailedReplaceKeepsTheTarget) {
    const fs::path target = root / "settings.json";
    write_plain(target, "old");
    // The sibling cannot be created when a folder stands in its place.
    fs::create_directory(root / "settings.tmp");
    fs::create_directory(root / "settings.tmp" / "x");

    EXPECT_FALSE(files.replace_file(target, "new"));
    EXPECT_EQ(files.read_file(target), "old");
    EXPECT_FALSE(files.replace_file(root / "missing-folder" / "cache.json", "x"));
}

TEST_F(PosixFilesTest, ReadAnswersNothingForMissingFilesAndFolders) {
    EXPECT_EQ(files.read_file(root / "missing.json"), std::nullopt);
    EXPECT_EQ(files.read_file(root), std::nullopt);
    write_plain(root / "empty.json", "");
    EXPECT_EQ(files.read_file(root / "empty.json"), "");
}

TEST_F(PosixFilesTest, PrivateFolderIsCreatedWithParentsAndTightened) {
    const fs::path folder = root / "a" / "b" / "io.orvanta.desktop";
    ASSERT_TRUE(files.create_private_folder(folder));
    EXPECT_EQ(mode_of(folder), 0700u);

    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(files.create_private_folder(folder));
    EXPECT_EQ(mode_of(folder), 0700u);

    write_plain(root / "file", "x");
    EXPECT_FALSE(files.create_private_folder(root / "file"));
}

TEST_F(PosixFilesTest, AppendAddsLinesToAPrivateFileAndRefusesLinks) {
    const fs::path log = root / "orvanta-debug.log";
    ASSERT_TRUE(files.append_line(log, "first"));
    ASSERT_TRUE(files.append_line(log, "second"));
    EXPECT_EQ(files.read_file(log), "first\nsecond\n");
    EXPECT_EQ(mode_of(log), 0600u);

    const fs::path victim = root / "victim";
    write_plain(victim, "keep");
    fs::create_symlink(victim, root / "link.log");
    EXPECT_FALSE(files.append_line(root / "link.log", "injected"));
    EXPECT_EQ(files.read_file(victim), "keep");
}

TEST_F(PosixFilesTest, AppendRefusesWhatOthersMayHavePutAtTheName) {
    // A FIFO with nobody reading: the open must neither block nor write.
    const fs::path fifo = root / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    auto appended = std::async(std::launch::async, [&] { return files.append_line(fifo, "line"); });
    if (appended.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Unblock the writer before failing, so the test can end.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        appended.wait();
        ::close(reader);
        FAIL() << "append_line blocked on a FIFO";
    }
    EXPECT_FALSE(appended.get());
    // A FIFO that someone reads is no log file either.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(files.append_line(fifo, "line"));
    char buf[8];
    EXPECT_LE(::read(reader, buf, sizeof buf), 0) << "a line went into the FIFO";
    ::close(reader);

    // A file that another user made and can read.
    const fs::path theirs = root / "theirs.log";
    write_plain(theirs, "");
    ::chmod(theirs.c_str(), 0666);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(files.append_line(theirs, "line"));
        EXPECT_EQ(files.read_file(theirs), "");
    }
}

TEST_F(PosixFilesTest, OwnershipCheckAcceptsOnlyOurRealFolders) {
    EXPECT_TRUE(files.owned_by_current_user(root));
    fs::create_directory_symlink(root, root / "link");
    EXPECT_FALSE(files.owned_by_current_user(root / "link"));
    write_plain(root / "file", "x");
    EXPECT_FALSE(files.owned_by_current_user(root / "file"));
    EXPECT_FALSE(files.owned_by_current_user(root / "missing"));
}

TEST_F(PosixFilesTest, CopyMakesAPrivateCopyAndReplacesAnOldOne) {
    write_plain(root / "settings.json", "{ broken");
    write_plain(root / "settings.bad", "older copy");
    ASSERT_TRUE(files.copy_file(root / "settings.json", root / "settings.bad"));
    EXPECT_EQ(files.read_file(root / "settings.bad"), "{ broken");
    EXPECT_EQ(mode_of(root / "settings.bad"), 0600u);
    EXPECT_FALSE(files.copy_file(root / "missing", root / "copy"));
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
