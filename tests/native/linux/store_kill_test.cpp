// The store on a real disk, killed with SIGKILL in the middle of a loop of saves: after
// every kill settings.json and cache.json parse and hold the last acknowledged value (or the
// one being written when the kill came), and no partial temporary file is ever read.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fakes/fake_protector.h"
#include "platform/linux/files_posix.h"
#include "settings/store.h"
#include "util/json_reader.h"

namespace orvanta::settings {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The writer: saves counter i (a setting, a secret and the cache) and acknowledges each
// save that answered with one byte on the pipe, until it is killed. Forked, not executed:
// it touches nothing but the disk and the fake protector.
[[noreturn]] void write_until_killed(const fs::path& folder, int ack, long first) {
    platform::linux_backend::PosixFiles files;
    fakes::FakeProtector protector;
    const auto store = Store::load(folder, files, protector);
    for (long i = first;; ++i) {
        SaveReport report;
        store->set({{"counter", i}, {"apiKey", "sk-" + std::to_string(i)}, {"qzebCache", {{"n", i}}}}, &report);
        if (!report.written()) std::_Exit(2);
        const char byte = 1;
        if (::write(ack, &byte, 1) != 1) std::_Exit(3);
    }
}

long counter_in(const std::optional<std::string>& text, const char* key) {
    if (!text) return -1;
    const auto value = util::parse_json_text(*text);
    if (!value || !value->is_object() || !value->contains(key) || !(*value)[key].is_number_integer()) return -2;
    return (*value)[key].get<long>();
}

TEST(StoreKilled, EverySaveIsWholeAndTheAcknowledgedValueSurvives) {
    char pattern[] = "/tmp/ov-store-kill.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    platform::linux_backend::PosixFiles files;
    fakes::FakeProtector protector;
    long acknowledged = 0;
    constexpr int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            write_until_killed(folder, pipe_fds[1], acknowledged + 1);
        }
        ::close(pipe_fds[1]);
        // Killed after a varying number of acknowledged saves, while the next one is under way.
        const int saves = 1 + round % 7;
        char byte = 0;
        for (int i = 0; i < saves; ++i) {
            ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1) << "the writer stopped on its own";
            ++acknowledged;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        // Saves acknowledged after the count above, before the kill, count as well.
        while (::read(pipe_fds[0], &byte, 1) == 1) ++acknowledged;
        ::close(pipe_fds[0]);

        const long in_settings = counter_in(files.read_file(folder / "settings.json"), "counter");
        const long in_cache = counter_in(files.read_file(folder / "cache.json"), "n");
        ASSERT_GE(in_settings, acknowledged) << "round " << round << ": settings.json lost or tore a save";
        ASSERT_LE(in_settings, acknowledged + 1) << "round " << round;
        ASSERT_GE(in_cache, acknowledged) << "round " << round << ": cache.json lost or tore a save";
        ASSERT_LE(in_cache, acknowledged + 1) << "round " << round;
        // What the next start reads, the protected key included.
        const auto reloaded = Store::load(folder, files, protector);
        EXPECT_EQ(reloaded->get_string("apiKey", ""), "sk-" + std::to_string(in_settings));
        acknowledged = in_settings;  // the next writer goes on from what is on disk
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace orvanta::settings
