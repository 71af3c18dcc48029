// The single-instance guard between this process (the first instance, its window on a
// thread that runs a message loop) and a later start in another process.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "main/identity.h"
#include "platform/windows/single_instance_win32.h"
#include "platform/windows/wide.h"
#include "process_runner.h"

namespace orvanta::platform::windows_backend {
namespace {

constexpr DWORD first_code = 20;
constexpr DWORD handed_over_code = 21;
constexpr DWORD alone_code = 22;

std::wstring guard_name(const wchar_t* what) {
    return std::wstring(L"com.orvanta.test-") + what + L"-" + std::to_wstring(GetCurrentProcessId());
}

// The first instance on a thread of its own that pumps messages, as the shell's loop does.
class FirstInstance {
public:
    explicit FirstInstance(std::wstring name) {
        thread_ = std::thread([this, name] {
            Win32SingleInstance guard(name);
            const InstanceRole role = guard.acquire({{"first"}, "C:\\"}, [this](InstanceMessage m) {
                std::lock_guard lock(mu_);
                received_.push_back(std::move(m));
                changed_.notify_all();
            });
            {
                std::lock_guard lock(mu_);
                role_ = role;
                thread_id_ = GetCurrentThreadId();
                changed_.notify_all();
            }
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        });
        std::unique_lock lock(mu_);
        changed_.wait(lock, [this] { return role_.has_value(); });
    }
    ~FirstInstance() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    InstanceRole role() {
        std::lock_guard lock(mu_);
        return *role_;
    }
    std::vector<InstanceMessage> received() {
        std::lock_guard lock(mu_);
        return received_;
    }

private:
    std::mutex mu_;
    std::condition_variable changed_;
    std::optional<InstanceRole> role_;
    DWORD thread_id_ = 0;
    std::vector<InstanceMessage> received_;
    std::thread thread_;
};

TEST(Win32SingleInstance, LaterStartHandsItsArgumentsOverAndEnds) {
    const std::wstring name = guard_name(L"handover");
    FirstInstance first(name);
    ASSERT_EQ(first.role(), InstanceRole::First);

    const auto result = run_process(OV_INSTANCE_PROBE_EXE, {name, L"--autostart", L"中文 参数"});
    EXPECT_EQ(result.code, handed_over_code) << result.output;
    // The message was answered only after it was taken, so it is here by now.
    const auto received = first.received();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].args.size(), 3u);
    EXPECT_EQ(received[0].args[1], "--autostart");
    EXPECT_EQ(received[0].args[2], "中文 参数");
    EXPECT_EQ(received[0].cwd, "C:\\probe folder");
}

TEST(Win32SingleInstance, GuardWithoutWindowLetsTheLaterStartRunAlone) {
    // The guard is taken but no message window exists yet (the first instance is still
    // starting): the later start runs on as an ordinary instance.
    const std::wstring name = guard_name(L"alone");
    Handle mutex(CreateMutexW(nullptr, FALSE, (L"Local\\" + name + L".instance").c_str()));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(run_process(OV_INSTANCE_PROBE_EXE, {name}).code, alone_code);
    mutex.reset();
    EXPECT_EQ(run_process(OV_INSTANCE_PROBE_EXE, {name}).code, first_code) << "a free guard is taken";
}

TEST(Win32SingleInstance, OrvantaStartedAgainHandsOverBeforeDoingAnythingElse) {
    // The running program's guard, under the application identifier.
    FirstInstance first(to_wide(main::app_identifier));
    ASSERT_EQ(first.role(), InstanceRole::First);

    _wputenv_s(L"OV_TEST_PROFILE", L"");  // a test profile takes no part in the guard
    const auto result = run_process(OV_ORVANTA_EXE, {L"--autostart"});
    // Ended with 0 before the configuration or the runtime lookup could say a word.
    EXPECT_EQ(result.code, 0u) << result.output;
    EXPECT_EQ(result.output, "");
    const auto received = first.received();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].args.size(), 2u);
    EXPECT_NE(received[0].args[0].find("orvanta.exe"), std::string::npos) << received[0].args[0];
    EXPECT_EQ(received[0].args[1], "--autostart");
    EXPECT_FALSE(received[0].cwd.empty());
}

TEST(InstanceMessage, EncodesAndRefusesStrangers) {
    const InstanceMessage m{{"C:\\orvanta.exe", "a\"b", "中"}, "D:\\x"};
    const auto back = decode_instance_message(encode_instance_message(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->args, m.args);
    EXPECT_EQ(back->cwd, m.cwd);
    for (const char* bad : {"", "[]", "{\"args\":[1],\"cwd\":\"x\"}", "{\"args\":[]}", "not json"})
        EXPECT_FALSE(decode_instance_message(bad)) << bad;
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
