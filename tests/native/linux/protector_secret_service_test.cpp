// The keyring-backed protector in the test session's unlocked Secret Service. Each test
// uses a key set of its own, so the tests can run side by side.
#include "platform/linux/protector_secret_service.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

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

// A session bus with a keyring of its own (login, empty password, unlocked), so a test can
// lock it without disturbing the tests that share the session's keyring. Ends what it
// started, by PID.
class PrivateKeyring {
public:
    PrivateKeyring() {
        char pattern[] = "/tmp/ov-keyring-test.XXXXXX";
        if (!::mkdtemp(pattern)) return;
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "data");
        std::filesystem::create_directories(folder_ / "runtime");
        const std::string address = "unix:path=" + (folder_ / "bus").string();
        bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--address=" + address}, {});
        if (!wait_for([&] { return std::filesystem::exists(folder_ / "bus"); })) return;
        const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + address,
                                              "XDG_DATA_HOME=" + (folder_ / "data").string(),
                                              "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string()};
        // As the login hands it over: the password on standard input, here a line feed alone.
        std::ofstream(folder_ / "password") << "\n";
        keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, env,
                         folder_ / "password");
        // Until the keyring owns its name, a client would have the bus start a second,
        // locked one.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!bus) return;
        const bool owned = wait_for([&] {
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000,
                nullptr, nullptr);
            gboolean has = FALSE;
            if (reply) {
                g_variant_get(reply, "(b)", &has);
                g_variant_unref(reply);
            }
            return has == TRUE;
        });
        g_object_unref(bus);
        if (owned) address_ = address;
    }
    ~PrivateKeyring() { stop(); }
    // Also called by a test's child process, which ends without running destructors.
    void stop() {
        for (pid_t* pid : {&keyring_, &bus_}) {
            if (*pid > 0) {
                ::kill(*pid, SIGTERM);
                ::waitpid(*pid, nullptr, 0);
                *pid = -1;
            }
        }
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
    const std::string& address() const { return address_; }

private:
    template <class F>
    static bool wait_for(F ready) {
        for (int i = 0; i < 400; ++i) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // Started with the given standard input and no output.
    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                const std::filesystem::path& input = "/dev/null") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Nothing else of ours: a test's status pipe held open would keep it waiting.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::vector<std::string> env_text(extra_env);
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const auto name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(extra_env.begin(), extra_env.end(), [&](const std::string& x) { return x.starts_with(name); }))
                env_text.push_back(entry);
        }
        std::vector<char*> args, env;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env_text) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    std::filesystem::path folder_;
    std::string address_;
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
};

constexpr const char* login_collection = "/org/freedesktop/secrets/collection/login";

// Locks the login keyring (no prompt is needed to lock).
bool lock_login(GDBusConnection* bus) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
        g_variant_new("(@ao)", g_variant_new_objv(&login_collection, 1)), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000,
        nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
}

// Unlocks it with its password (the line feed it was made with), without a prompt.
bool unlock_login(GDBusConnection* bus) {
    GError* error = nullptr;
    GVariant* session = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string("")), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        &error);
    if (!session) {
        std::fprintf(stderr, "session: %s\n", error->message);
        return false;
    }
    const gchar* session_path = nullptr;
    g_variant_get(session, "(v&o)", nullptr, &session_path);
    GVariant* secret = g_variant_new("(o@ay@ays)", session_path,
                                     g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                                     g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "\n", 1, 1), "text/plain");
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", login_collection, secret), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        &error);
    if (error) std::fprintf(stderr, "unlock: %s\n", error->message);
    g_variant_unref(session);
    if (reply) g_variant_unref(reply);
    return reply != nullptr;
}

TEST_F(SecretServiceProtectorTest, ALockedKeyringIsNeverPromptedAndItsKeyNeverReplaced) {
    PrivateKeyring keyring;
    ASSERT_FALSE(keyring.address().empty()) << "a private session bus and keyring";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
            auto check = [&keyring](bool ok, int code) {
                if (ok) return;
                keyring.stop();
                std::_Exit(code);
            };
            const auto limit = std::chrono::seconds(20);
            SecretServiceProtector first("lock-test");
            check(first.wait_until_ready(limit), 10);
            const auto blob = first.protect("sk-kept");
            check(blob.has_value(), 11);

            GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
            check(bus && lock_login(bus), 12);

            // A later start while the keyring is locked: no prompt, so the answer comes at once
            // (a prompt would wait for the user), and nothing is made over the stored key.
            SecretServiceProtector locked("lock-test", std::chrono::seconds(0));
            const auto asked = std::chrono::steady_clock::now();
            check(!locked.wait_until_ready(limit), 13);
            check(std::chrono::steady_clock::now() - asked < std::chrono::seconds(5), 14);
            check(!locked.protect("sk") && !locked.unprotect(*blob), 15);
            SecretServiceProtector none_yet("lock-test-new");
            check(!none_yet.wait_until_ready(limit), 16);

            // Unlocked later: the same key is read back, also by the instance that failed.
            check(unlock_login(bus), 17);
            check(locked.wait_until_ready(limit), 18);
            check(locked.unprotect(*blob) == "sk-kept", 19);
            SecretServiceProtector later("lock-test");
            check(later.wait_until_ready(limit) && later.unprotect(*blob) == "sk-kept", 20);
            check(false, 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
