// The Unix-socket single-instance guard: the first start takes it, a later start hands its
// arguments over and is told to end, a guard left behind by an ended instance is taken
// over, and a folder that is not private to the user is not trusted.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/linux/unix_single_instance.h"

namespace orvanta::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

class GuardFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ov-guard-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        folder_ = root_ / "com.orvanta.desktop";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Tasks "posted to the main thread" run on the guard's own thread here.
    static std::function<void(std::function<void()>)> inline_post() {
        return [](std::function<void()> task) { task(); };
    }

    fs::path root_;
    fs::path folder_;
};

TEST_F(GuardFolder, LaterStartHandsItsArgumentsToTheFirst) {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<InstanceMessage> received;
    UnixSingleInstance first(folder_, inline_post());
    ASSERT_EQ(first.acquire({{"/usr/bin/orvanta"}, "/"}, [&](InstanceMessage m) {
        std::lock_guard lock(mu);
        received.push_back(std::move(m));
        cv.notify_all();
    }), InstanceRole::First);

    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    UnixSingleInstance second(folder_, inline_post(), 2000);
    EXPECT_EQ(second.acquire({{"/usr/bin/orvanta", "--autostart", "é"}, "/home/u"}, [](InstanceMessage) {
        ADD_FAILURE() << "a later start is never called back";
    }), InstanceRole::HandedOver);

    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !received.empty(); }));
    EXPECT_EQ(received[0].args, (std::vector<std::string>{"/usr/bin/orvanta", "--autostart", "é"}));
    EXPECT_EQ(received[0].cwd, "/home/u");
}

TEST_F(GuardFolder, GuardOfAnEndedInstanceIsTakenOver) {
    {
        UnixSingleInstance ended(folder_, inline_post());
        ASSERT_EQ(ended.acquire({{"orvanta"}, "/"}, [](InstanceMessage) {}), InstanceRole::First);
    }
    // The socket file is still there, but nobody holds the lock.
    UnixSingleInstance next(folder_, inline_post(), 500);
    EXPECT_EQ(next.acquire({{"orvanta"}, "/"}, [](InstanceMessage) {}), InstanceRole::First);
}

TEST_F(GuardFolder, RunningInstanceThatCannotBeReachedLeavesTheLaterStartAlone) {
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    // Someone holds the lock but never opened the socket (an instance still starting).
    UnixSingleInstance holder(folder_, inline_post());
    ASSERT_EQ(holder.acquire({{"orvanta"}, "/"}, [](InstanceMessage) {}), InstanceRole::First);
    fs::remove(folder_ / "instance.sock");

    UnixSingleInstance later(folder_, inline_post(), 300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(later.acquire({{"orvanta"}, "/"}, [](InstanceMessage) {}), InstanceRole::Alone);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250)) << "it kept trying";
}

TEST_F(GuardFolder, FolderOpenToOthersIsMadePrivateAndALinkIsRefused) {
    ASSERT_EQ(::mkdir(folder_.c_str(), 0777), 0);
    ::chmod(folder_.c_str(), 0777);
    UnixSingleInstance guard(folder_, inline_post());
    EXPECT_EQ(guard.acquire({{"orvanta"}, "/"}, [](InstanceMessage) {}), InstanceRole::First);
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const fs::path linked = root_ / "linked";
    fs::create_directory_symlink(folder_, linked);
    UnixSingleInstance via_link(linked, inline_post(), 200);
    EXPECT_EQ(via_link.acquire({{"orvanta"}, "/"}, [](InstanceMessage) {}), InstanceRole::Alone);
}

TEST_F(GuardFolder, AFirstInstanceWithoutItsSocketGivesTheGuardUp) {
    // Something that is no socket and cannot be removed sits where the socket goes.
    fs::create_directories(folder_ / "instance.sock" / "inside");
    ::chmod(folder_.c_str(), 0700);
    UnixSingleInstance first(folder_, inline_post(), 300);
    EXPECT_EQ(first.acquire({{"orvanta"}, "/"}, [](InstanceMessage) {}), InstanceRole::Failed);
    EXPECT_NE(first.failure().find("instance socket"), std::string::npos) << first.failure();
    // The lock is free again: the next start is not left waiting for an instance that
    // cannot hear it, and once the way is clear it takes the guard.
    fs::remove_all(folder_ / "instance.sock");
    UnixSingleInstance next(folder_, inline_post(), 300);
    EXPECT_EQ(next.acquire({{"orvanta"}, "/"}, [](InstanceMessage) {}), InstanceRole::First);
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
