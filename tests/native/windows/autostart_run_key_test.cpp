// The Run value in a registry key of the test's own: written quoted, read back, switched
// off in the start-up list, made to start another executable, removed.
#include <gtest/gtest.h>

#include "platform/windows/autostart_run_key.h"
#include "registry_fixture.h"

namespace orvanta::platform::windows_backend {
namespace {

struct RunKeyTest : ::testing::Test {
    // `key` must be declared before `keys`, whose initializer calls key.path(); members are
    // initialized in the order of their declaration.
    TestKey key{L"autostart"};
    // Both lists live under the test's key, so the user's real start-up entries are not touched.
    AutostartKeys keys{key.path() + L"\\Run", key.path() + L"\\StartupApproved\\Run", L"Orvanta"};
    // The space makes the quotes necessary, and the characters beyond ASCII show that the path is
    // kept as wide text.
    const std::filesystem::path exe = L"C:\\Program Files\\Orvanta 桌面\\orvanta.exe";
};

TEST_F(RunKeyTest, EnableWritesTheQuotedPathAndReadsItBack) {
    RunKeyAutostart autostart(exe, keys);
    EXPECT_EQ(autostart.is_enabled(), false) << "no key yet";
    ASSERT_TRUE(autostart.enable());
    DWORD type = 0;
    EXPECT_EQ(key.get_string(L"\\Run", L"Orvanta", &type),
              L"\"C:\\Program Files\\Orvanta 桌面\\orvanta.exe\" --autostart");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(autostart.is_enabled(), true);

    ASSERT_TRUE(autostart.disable());
    EXPECT_EQ(key.get_string(L"\\Run", L"Orvanta"), L"<missing>");
    EXPECT_EQ(autostart.is_enabled(), false);
    EXPECT_TRUE(autostart.disable()) << "an entry already gone counts as removed";
}

TEST_F(RunKeyTest, EntryOfAnotherExecutableIsNotInForceUntilEnabled) {
    // The value has the right name but starts another path, so presence alone must not count as
    // enabled; enable() then overwrites it.
    ASSERT_TRUE(key.set_string(L"\\Run", L"Orvanta", L"\"C:\\Old\\orvanta.exe\" --autostart"));
    RunKeyAutostart autostart(exe, keys);
    EXPECT_EQ(autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(autostart.is_enabled(), true);
}

TEST_F(RunKeyTest, SwitchedOffInTheStartupListUntilEnabledAgain) {
    RunKeyAutostart autostart(exe, keys);
    ASSERT_TRUE(autostart.enable());
    // Only the value beginning with 3 reads as switched off; those beginning with 2 or 6 and the
    // empty one leave the entry in force, and a value of 4 bytes is accepted as well as one of 12.
    // The lengths are given because the bytes contain NULs, at which a plain literal would end.
    const struct {
        std::string approved;
        bool enabled;
    } cases[] = {
        {std::string("\x03\x00\x00\x00\x10\x20\x30\x40\x50\x60\x70\x80", 12), false},
        {std::string("\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12), true},
        {std::string("\x06\x00\x00\x00", 4), true},
        {std::string(), true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(key.set_binary(L"\\StartupApproved\\Run", L"Orvanta", c.approved));
        // The message shows the first byte, or -1 for the empty value, which has none.
        EXPECT_EQ(autostart.is_enabled(), c.enabled) << (c.approved.empty() ? -1 : static_cast<int>(c.approved[0]));
    }
    // The loop ended on a value that counts as enabled, so the entry is switched off again before
    // enable() is tried.
    ASSERT_TRUE(key.set_binary(L"\\StartupApproved\\Run", L"Orvanta", std::string("\x03\x00\x00\x00", 4)));
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(autostart.is_enabled(), true) << "enable takes the switched-off mark away";
}

TEST(AutostartCommand, QuotesThePathOfThisExecutable) {
    EXPECT_EQ(autostart_command(L"C:\\a b\\o.exe"), L"\"C:\\a b\\o.exe\" --autostart");
    const auto exe = own_executable();
    ASSERT_TRUE(exe.has_value());
    // The name is that of the running test program, so renaming the test target means changing it
    // here too.
    EXPECT_EQ(exe->filename(), L"windows_tests.exe");
    EXPECT_TRUE(exe->is_absolute());
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
