// The keyring-backed protector in the test session's unlocked Secret Service. Each test
// uses a key set of its own, so the tests can run side by side.
#include "platform/linux/protector_secret_service.h"

#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orvanta::platform::linux_backend {
namespace {

std::string unique_key_name(const char* test) {
    return std::string("test-") + test + "-" + std::to_string(::getpid());
}

class SecretServiceProtectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "needs the session bus of scripts/x-session.sh";
        }
    }
};

TEST_F(SecretServiceProtectorTest, RoundTripsAndAnotherInstanceReadsTheSameKey) {
    const std::string name = unique_key_name("round-trip");
    SecretServiceProtector first(name);
    ASSERT_TRUE(first.wait_until_ready(std::chrono::seconds(10)));
    for (const std::string& plain : {std::string("sk-live-123"), std::string("\xe4\xb8\xad\xe6\x96\x87"),
                                    std::string(1, '\0'), std::string()}) {
        const auto blob = first.protect(plain);
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->size(), plain.size() + 29);
        EXPECT_EQ(first.unprotect(*blob), plain);
        SecretServiceProtector second(name);  // a later start of the program
        ASSERT_TRUE(second.wait_until_ready(std::chrono::seconds(10)));
        EXPECT_EQ(second.unprotect(*blob), plain);
    }
    EXPECT_NE(first.protect("same"), first.protect("same")) << "every blob gets a fresh nonce";
    EXPECT_TRUE(first.forget_key());
}

TEST_F(SecretServiceProtectorTest, DamagedOrForeignBlobsDoNotUnprotect) {
    SecretServiceProtector protector(unique_key_name("damaged"));
    SecretServiceProtector other(unique_key_name("damaged-other"));
    ASSERT_TRUE(protector.wait_until_ready(std::chrono::seconds(10)));
    ASSERT_TRUE(other.wait_until_ready(std::chrono::seconds(10)));
    const auto blob = protector.protect("sk-live-123");
    ASSERT_TRUE(blob);

    for (std::size_t i = 0; i < blob->size(); i += 7) {
        Bytes damaged = *blob;
        damaged[i] ^= 0x01;
        EXPECT_EQ(protector.unprotect(damaged), std::nullopt) << "byte " << i;
    }
    EXPECT_EQ(protector.unprotect(Bytes(blob->begin(), blob->end() - 1)), std::nullopt);
    EXPECT_EQ(protector.unprotect(Bytes{}), std::nullopt);
    EXPECT_EQ(other.unprotect(*blob), std::nullopt);
    EXPECT_TRUE(protector.forget_key());
    EXPECT_TRUE(other.forget_key());
}

TEST_F(SecretServiceProtectorTest, WithoutASecretServiceProtectionFails) {
    // In a fresh process (re-executed, not forked: a forked child would inherit this
    // process's bus connection) whose session bus goes nowhere, no key can be found or made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ov-bus", 1);
            SecretServiceProtector protector(unique_key_name("no-service"));
            const bool failed = !protector.wait_until_ready(std::chrono::seconds(10)) && !protector.protect("sk") &&
                                !protector.unprotect(Bytes(40, 1));
            std::_Exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
