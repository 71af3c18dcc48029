// The WebView2 runtime lookup against client-state keys prepared in the test's own registry
// key, and the start of orvanta.exe on a system without a runtime (as wine is).
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/windows/webview2_runtime.h"
#include "process_runner.h"
#include "registry_fixture.h"

namespace orvanta::platform::windows_backend {
namespace {

const std::wstring stable = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const std::wstring beta = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";

struct RuntimeLookup : ::testing::Test {
    TestKey key{L"webview2"};
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (L"ov-webview2-" + std::to_wstring(GetCurrentProcessId()));
    RuntimeSearch search{key.path() + L"\\ClientState\\", false, false};

    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // A version folder, with the runtime's DLL in it when `with_dll`.
    std::filesystem::path version_folder(const std::wstring& version, bool with_dll) {
        const auto path = folder / version;
        std::filesystem::create_directories(path / L"EBWebView" / L"x64");
        if (with_dll) std::ofstream(runtime_dll(path)) << "MZ";
        return path;
    }
    void register_channel(const std::wstring& channel, const std::wstring& value) {
        ASSERT_TRUE(key.set_string(L"\\ClientState\\" + channel, L"EBWebView", value, KEY_WOW64_32KEY));
    }
};

TEST_F(RuntimeLookup, NoClientStateKeyMeansNoRuntime) {
    EXPECT_FALSE(find_webview2_runtime(search));
}

TEST_F(RuntimeLookup, FolderWithoutTheDllIsPassedOver) {
    register_channel(stable, version_folder(L"120.0.2210.91", false).wstring());
    EXPECT_FALSE(find_webview2_runtime(search));

    // A later channel with a complete runtime is taken instead.
    const auto beta_folder = version_folder(L"121.0.2277.4", true);
    register_channel(beta, beta_folder.wstring() + L"\\");
    const auto found = find_webview2_runtime(search);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->dll, runtime_dll(beta_folder));
    EXPECT_EQ(found->version, L"121.0.2277.4");
    EXPECT_FALSE(found->fixed_version);
}

TEST_F(RuntimeLookup, StableChannelComesFirst) {
    register_channel(beta, version_folder(L"121.0.1.1", true).wstring());
    register_channel(stable, version_folder(L"120.0.1.1", true).wstring());
    const auto found = find_webview2_runtime(search);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, L"120.0.1.1");
}

TEST_F(RuntimeLookup, FixedVersionFolderFromTheEnvironment) {
    register_channel(stable, version_folder(L"120.0.1.1", true).wstring());
    RuntimeSearch with_environment = search;
    with_environment.environment = true;
    const auto fixed = version_folder(L"fixed", true);
    _wputenv_s(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed.c_str());
    const auto found = find_webview2_runtime(with_environment);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->fixed_version);
    EXPECT_EQ(found->dll, runtime_dll(fixed));

    // A named folder without the runtime is no runtime, even with one installed.
    _wputenv_s(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", (folder / L"missing").c_str());
    EXPECT_FALSE(find_webview2_runtime(with_environment));
    _wputenv_s(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"");
}

TEST(StartWithoutRuntime, StopsWithTheStartFailureMessage) {
    _wputenv_s(L"OV_TEST_PROFILE", L"wine-start");  // takes no part in the single-instance guard
    _wputenv_s(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"");
    ASSERT_FALSE(find_webview2_runtime()) << "this test needs a system without WebView2";
    const auto [code, output] = run_process(OV_ORVANTA_EXE);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(output, "Orvanta 启动失败: the WebView2 runtime is not installed\n");
    _wputenv_s(L"OV_TEST_PROFILE", L"");
}

// A runtime that is found but cannot be started (its DLL does not load) leaves no page to
// show: the program stops as it does without one, instead of running on with empty windows.
TEST(StartWithABrokenRuntime, StopsWithTheStartFailureMessage) {
    const auto folder =
        std::filesystem::temp_directory_path() / (L"ov-broken-webview2-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(runtime_dll(folder).parent_path());
    std::ofstream(runtime_dll(folder)) << "MZ";
    _wputenv_s(L"OV_TEST_PROFILE", L"wine-broken-runtime");
    _wputenv_s(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str());
    ASSERT_TRUE(find_webview2_runtime()) << "the program finds this runtime";
    const auto [code, output] = run_process(OV_ORVANTA_EXE, {}, 30000);
    _wputenv_s(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"");
    _wputenv_s(L"OV_TEST_PROFILE", L"");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    // The settings the program started with, in its test profile's folder.
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / L"orvanta-test-profiles" /
                                    L"wine-broken-runtime", ec);
    EXPECT_EQ(code, 1u) << output;
    EXPECT_EQ(output.rfind("Orvanta 启动失败: the WebView2 runtime cannot be started (0x", 0), 0u) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
