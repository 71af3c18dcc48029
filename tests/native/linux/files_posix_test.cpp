// The POSIX file operations against a real temporary folder.
#include "platform/linux/files_posix.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <fstream>
#include <functional>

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

    // lstat looks at the name itself, so a link would show its own mode and not that of its
    // target. The mask keeps the setuid, setgid and sticky bits, so a stray one fails the
    // comparison too.
    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    // Goes around PosixFiles, so the starting state does not depend on the code under test; the
    // mode follows the umask.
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
    // The sibling takes the target's name with the extension replaced, settings.json giving
    // settings.tmp. An ordinary file left there must not block the next save.
    write_plain(root / "settings.tmp", "left over from a failed save");

    // The explicit length of 9 keeps the NUL and what follows it; without it the string would end
    // after "new".
    ASSERT_TRUE(files.replace_file(target, std::string("new\0bytes", 9)));

    EXPECT_EQ(files.read_file(target), std::string("new\0bytes", 9));
    // The target had 0644 before, so its old mode must not carry over to the new content.
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_FALSE(fs::exists(root / "settings.tmp"));
}

TEST_F(PosixFilesTest, AFailedReplaceKeepsTheTarget) {
    const fs::path target = root / "settings.json";
    write_plain(target, "old");
    // The sibling cannot be created when a folder stands in its place.
    fs::create_directory(root / "settings.tmp");
    // With something inside, the folder cannot be removed like an empty one to make room for the
    // sibling.
    fs::create_directory(root / "settings.tmp" / "x");

    EXPECT_FALSE(files.replace_file(target, "new"));
    EXPECT_EQ(files.read_file(target), "old");
    // A missing parent folder is a failure; replace_file does not create it.
    EXPECT_FALSE(files.replace_file(root / "missing-folder" / "cache.json", "x"));
}

TEST_F(PosixFilesTest, FailedReplacesAnswerFalseKeepTheTargetAndLeaveNoSibling) {
    // Each in a forked child: the limits and the user it takes on stay there, and the parent
    // cleans the folder up afterwards.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In the "fast" style the child goes on from the fork with the folders made here. The
    // "threadsafe" style would run the test again from its start in a new process, with a
    // different root.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* name;
        std::function<bool(const fs::path& folder)> fault;  // false: cannot be set up here
        // The last case alone sets another target; its sibling would be folder.tmp, which is why
        // the child checks for both names.
        const char* target = "settings.json";
    };
    // In the read-only case the root folder is opened to 0711 first, since mkdtemp made it 0700
    // and the other user could not pass through it. The group is given up before the user, because
    // after setuid the process may no longer change its group.
    const Case cases[] = {
        {"full disk", [](const fs::path&) {
             // By default SIGXFSZ ends the process at the limit. Ignored, it lets write fail with
             // EFBIG, so that replace_file gets to handle the error.
             std::signal(SIGXFSZ, SIG_IGN);
             // "new content" has 11 bytes, so at most 4 can be stored before writing fails, as on
             // a disk that fills up halfway.
             const rlimit limit{4, 4};  // "old" fits, the new content does not
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         }},
        {"read-only folder", [](const fs::path& folder) {
             // Root writes anywhere; as another user the folder's mode counts.
             return ::chmod(folder.parent_path().c_str(), 0711) == 0 &&
                    ::chown(folder.c_str(), 65534, 65534) == 0 && ::chmod(folder.c_str(), 0555) == 0 &&
                    (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0));
         }},
        {"immutable file", [](const fs::path& folder) {
             // The quotes are needed because the folder is named after the case and contains a
             // space. Setting the flag takes privileges and a file system that supports it,
             // otherwise the child leaves with 3.
             const std::string command = "chattr +i '" + (folder / "settings.json").string() + "' 2>/dev/null";
             return std::system(command.c_str()) == 0;
         }},
        {"folder in place of the file", [](const fs::path&) { return true; }, "folder.json"},
    };
    for (const auto& c : cases) {
        const fs::path folder = root / c.name;
        fs::create_directory(folder);
        write_plain(folder / "settings.json", "old");
        // Made in every case, not just the last, because the child always checks that this folder
        // is still there.
        fs::create_directory(folder / "folder.json");
        // The child ends with 0 when the replace failed, the old content stayed and no sibling is
        // left, and with 1 otherwise. _Exit skips exit handlers and static destructors, which
        // belong to the parent. The empty pattern accepts whatever is written to stderr.
        EXPECT_EXIT(
            {
                if (!c.fault(folder)) std::_Exit(3);
                PosixFiles child_files;
                const bool replaced = child_files.replace_file(folder / c.target, "new content");
                const bool kept = fs::is_directory(folder / "folder.json") &&
                                  child_files.read_file(folder / "settings.json") == "old";
                const bool no_sibling = !fs::exists(folder / "settings.tmp") && !fs::exists(folder / "folder.tmp");
                std::_Exit(!replaced && kept && no_sibling ? 0 : 1);
            },
            // 3: the fault cannot be made on this machine (no chattr on this file system).
            [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3); }, "")
            << c.name;
        // The immutable flag is stored with the file and outlives the child, so the parent has to
        // clear it or TearDown could not delete the file. In the other cases the command fails
        // quietly.
        std::system(("chattr -i '" + (folder / "settings.json").string() + "' 2>/dev/null").c_str());
        ::chmod(folder.c_str(), 0700);
    }
    ::chmod(root.c_str(), 0700);
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(PosixFilesTest, ALinkedFileIsWrittenThroughToItsTarget) {
    fs::create_directory(root / "dotfiles");
    fs::create_directory(root / "config");
    write_plain(root / "dotfiles" / "orvanta.json", "old");
    // A relative target counts from the folder of the link, here config, and not from the working
    // directory. Resolved the wrong way, it would miss the file.
    fs::create_symlink("../dotfiles/orvanta.json", root / "config" / "settings.json");

    ASSERT_TRUE(files.replace_file(root / "config" / "settings.json", "new"));
    // Renaming a new file onto this name would replace the link itself and leave the file in
    // dotfiles old.
    EXPECT_TRUE(fs::is_symlink(root / "config" / "settings.json"));
    EXPECT_EQ(files.read_file(root / "dotfiles" / "orvanta.json"), "new");
    EXPECT_EQ(files.read_file(root / "config" / "settings.json"), "new");
    EXPECT_FALSE(fs::exists(root / "dotfiles" / "orvanta.tmp"));
    EXPECT_FALSE(fs::exists(root / "config" / "settings.tmp"));
}

TEST_F(PosixFilesTest, OnlyRegularFilesAreReadable) {
    EXPECT_EQ(files.read_file(root / "missing.json"), std::nullopt);
    EXPECT_EQ(files.read_file(root), std::nullopt);
    write_plain(root / "empty.json", "");
    // An empty file gives an empty string and a missing one nullopt, so callers can tell the two
    // apart.
    EXPECT_EQ(files.read_file(root / "empty.json"), "");
    // A FIFO nobody writes to: opening it blocking would wait forever.
    ASSERT_EQ(::mkfifo((root / "settings.json").c_str(), 0600), 0);
    EXPECT_EQ(files.read_file(root / "settings.json"), std::nullopt);
    // A device that never ends: reading until the end of the file would not return.
    EXPECT_EQ(files.read_file("/dev/zero"), std::nullopt);
    ASSERT_EQ(::mkfifo((root / "other.tmp").c_str(), 0600), 0);
    // The FIFO stands at the sibling's name. A regular leftover there is replaced, but anything
    // else makes the save fail and stays untouched.
    EXPECT_FALSE(files.replace_file(root / "other.json", "x"));
    EXPECT_EQ(fs::status(root / "other.tmp").type(), fs::file_type::fifo) << "not written, not removed";
    ASSERT_EQ(::mkfifo((root / "log.fifo").c_str(), 0600), 0);
    EXPECT_FALSE(files.append_line(root / "log.fifo", "line"));
}

TEST_F(PosixFilesTest, PrivateFolderIsCreatedWithParentsAndTightened) {
    const fs::path folder = root / "a" / "b" / "io.orvanta.desktop";
    ASSERT_TRUE(files.create_private_folder(folder));
    EXPECT_EQ(mode_of(folder), 0700u);

    ::chmod(folder.c_str(), 0755);
    // The folder exists already, with 0755. The call still succeeds and must take the rights of
    // group and others away.
    ASSERT_TRUE(files.create_private_folder(folder));
    EXPECT_EQ(mode_of(folder), 0700u);

    write_plain(root / "file", "x");
    EXPECT_FALSE(files.create_private_folder(root / "file"));
}

TEST_F(PosixFilesTest, AppendAddsLinesToAPrivateFileAndRefusesLinks) {
    const fs::path log = root / "orvanta-debug.log";
    ASSERT_TRUE(files.append_line(log, "first"));
    ASSERT_TRUE(files.append_line(log, "second"));
    // append_line adds the newline itself, so callers pass the bare text.
    EXPECT_EQ(files.read_file(log), "first\nsecond\n");
    EXPECT_EQ(mode_of(log), 0600u);

    const fs::path victim = root / "victim";
    write_plain(victim, "keep");
    fs::create_symlink(victim, root / "link.log");
    // The link is refused although its target is a regular file of our own. This differs from
    // replace_file, which follows a link and writes its target.
    EXPECT_FALSE(files.append_line(root / "link.log", "injected"));
    EXPECT_EQ(files.read_file(victim), "keep");
}

TEST_F(PosixFilesTest, AppendRefusesWhatOthersMayHavePutAtTheName) {
    // A FIFO with nobody reading: the open must neither block nor write.
    const fs::path fifo = root / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // Run in another thread, so that a blocking open shows up as a time-out and does not hang the
    // whole test.
    auto appended = std::async(std::launch::async, [&] { return files.append_line(fifo, "line"); });
    if (appended.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Unblock the writer before failing, so the test can end.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // A blocked open for writing returns once a reader exists. The wait comes before the
        // reader is closed, and without it the future's destructor would wait for the thread
        // anyway.
        appended.wait();
        ::close(reader);
        FAIL() << "append_line blocked on a FIFO";
    }
    EXPECT_FALSE(appended.get());
    // A FIFO that someone reads is no log file either.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // With a reader present even a non-blocking open for writing succeeds, so the refusal has to
    // come from looking at the kind of file.
    EXPECT_FALSE(files.append_line(fifo, "line"));
    char buf[8];
    // 0 means no writer has the FIFO open and -1 that nothing is there to read; a positive count
    // would be bytes that were written.
    EXPECT_LE(::read(reader, buf, sizeof buf), 0) << "a line went into the FIFO";
    ::close(reader);

    // A file that another user made and can read.
    const fs::path theirs = root / "theirs.log";
    write_plain(theirs, "");
    ::chmod(theirs.c_str(), 0666);
    // Only root can give a file away, so for other users this part does not run.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(files.append_line(theirs, "line"));
        EXPECT_EQ(files.read_file(theirs), "");
    }
}

TEST_F(PosixFilesTest, OwnershipCheckAcceptsOnlyOurRealFolders) {
    EXPECT_TRUE(files.owned_by_current_user(root));
    fs::create_directory_symlink(root, root / "link");
    // The link leads to a folder that is ours and was accepted a moment ago, so the link itself is
    // what gets refused.
    EXPECT_FALSE(files.owned_by_current_user(root / "link"));
    write_plain(root / "file", "x");
    EXPECT_FALSE(files.owned_by_current_user(root / "file"));
    EXPECT_FALSE(files.owned_by_current_user(root / "missing"));
}

TEST_F(PosixFilesTest, CopyMakesAPrivateCopyAndReplacesAnOldOne) {
    // Deliberately not valid JSON: the bytes are copied as they are, without being parsed.
    write_plain(root / "settings.json", "{ broken");
    write_plain(root / "settings.bad", "older copy");
    ASSERT_TRUE(files.copy_file(root / "settings.json", root / "settings.bad"));
    EXPECT_EQ(files.read_file(root / "settings.bad"), "{ broken");
    // The older copy was made with the umask's mode, so its rights must not survive the
    // replacement.
    EXPECT_EQ(mode_of(root / "settings.bad"), 0600u);
    EXPECT_FALSE(files.copy_file(root / "missing", root / "copy"));
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
