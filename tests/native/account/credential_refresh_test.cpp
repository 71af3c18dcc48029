// The credential exchange: when the cache answers, what a request carries, which answers
// count as success, the sign-out on 401, and single flight between two windows.
#include "account/credential_refresh.h"

#include <future>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "account/account_keys.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_files.h"
#include "fakes/fake_http.h"
#include "fakes/fake_protector.h"

namespace orvanta::account {
namespace {

using nlohmann::json;
using Answer = fakes::FakeHttp::Answer;

// `extra` is pasted straight after the refresh value, so it must start with its own comma, as in
// `,"access_expires_in":120`. Left empty, the answer carries no lifetime and the default of 3600
// seconds applies.
std::string good_body(const std::string& access, const std::string& refresh, const std::string& extra = "") {
    return R"({"ok":true,"access":")" + access + R"(","refresh":")" + refresh + "\"" + extra + "}";
}

// Runs account_access against a settings store on fake files, a fake clock and queued HTTP
// answers. A test signs in, pushes the answers it expects to be used, then looks at the requests,
// the store, the cache and the notices. Time moves only through clock.advance, so expiry can be
// checked to the millisecond.
class CredentialRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = settings::Store::load("/data", files, protector);
        // The concurrent tests run exchanges on other threads, and a notice arrives on the thread
        // that made the exchange, hence the mutex.
        observer.emit_changed = [this](const std::string& payload) {
            std::lock_guard guard(notices_mutex);
            notices.push_back(payload);
        };
    }

    util::Result<std::string> access(bool force = false) {
        return account_access(cache, *store, observer, service, force);
    }
    // Writes to the store without the observer, so signing in leaves no notice and the tests can
    // expect `notices` to stay empty until an exchange succeeds.
    void sign_in(const std::string& refresh) { store->set(json{{"ovRefresh", refresh}}); }

    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    fakes::FakeClock clock;
    fakes::FakeHttp http;
    std::shared_ptr<settings::Store> store;
    settings::StoreObserver observer;
    std::mutex notices_mutex;
    std::vector<std::string> notices;
    TokenCache cache;
    // Built from http and clock, so it has to stay declared after them.
    RefreshService service{http, clock, "https://127.0.0.1:9443"};
};

TEST_F(CredentialRefreshTest, NoStoredRefreshCredentialMeansSignedOutWithoutARequest) {
    // Forcing skips the cache but cannot replace a missing refresh credential, so both ways must
    // end the same.
    for (bool force : {false, true}) {
        auto answer = access(force);
        EXPECT_EQ(answer.error, "signed_out");
    }
    EXPECT_TRUE(http.requests().empty());
    EXPECT_TRUE(notices.empty());
}

TEST_F(CredentialRefreshTest, ExchangeSendsTheStoredCredentialAndRotatesIt) {
    sign_in("r1");
    store->set(json{{"uiLang", "auto"}});
    http.push({200, good_body("a1", "r2", R"(,"access_expires_in":120)")});
    auto answer = access();
    ASSERT_TRUE(answer) << answer.error;
    EXPECT_EQ(*answer.value, "a1");
    const auto sent = http.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, "https://127.0.0.1:9443/v1/auth/refresh");
    EXPECT_EQ(sent.body, R"({"refresh":"r1"})");
    EXPECT_EQ(sent.timeout_ms, 15'000u);
    EXPECT_EQ(sent.headers, (platform::HttpHeaders{{"Content-Type", "application/json"}, {"Accept-Language", "zh-CN"}}));
    EXPECT_EQ(store->get_string("ovRefresh", ""), "r2");
    EXPECT_EQ(notices.back(), R"(["ovRefresh"])");
    EXPECT_EQ(cache.refresh, "r2");
    // The lifetime comes in seconds and the expiry is kept in milliseconds: 120 becomes now +
    // 120'000.
    EXPECT_EQ(*cache.expiry, clock.now_ms() + 120'000);
}

TEST_F(CredentialRefreshTest, AcceptLanguageFollowsTheStoredInterfaceLanguage) {
    EXPECT_EQ(accept_language("en"), "en");
    EXPECT_EQ(accept_language("zh"), "zh-CN");
    EXPECT_EQ(accept_language("auto"), "zh-CN");
    // The comparison is exact, case included, so "EN" falls back to Chinese like any value other
    // than "en".
    EXPECT_EQ(accept_language("EN"), "zh-CN");
    sign_in("r1");
    store->set(json{{"uiLang", "en"}});
    http.push({200, good_body("a1", "r2")});
    ASSERT_TRUE(access());
    EXPECT_EQ(http.requests().at(0).headers.at(1).second, "en");
}

TEST_F(CredentialRefreshTest, CacheServesOnlyWithMoreThanSixtySecondsLeft) {
    sign_in("r1");
    // 121 seconds puts the limit on a round step: after 60 seconds 61 are left and the cache
    // answers, one second later 60 are left, which is no longer more than sixty.
    http.push({200, good_body("a1", "r2", R"(,"access_expires_in":121)")});
    ASSERT_TRUE(access());
    clock.advance(60'000);  // 61 s left
    EXPECT_EQ(*access().value, "a1");
    EXPECT_EQ(http.requests().size(), 1u);
    clock.advance(1'000);  // exactly 60 s left: exchange again
    http.push({200, good_body("a2", "r3")});
    EXPECT_EQ(*access().value, "a2");
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(http.requests().at(1).body, R"({"refresh":"r2"})");
}

TEST_F(CredentialRefreshTest, ForceOrANewSignInBypassesTheCache) {
    sign_in("r1");
    http.push({200, good_body("a1", "r2")});
    ASSERT_TRUE(access());
    http.push({200, good_body("a2", "r3")});
    EXPECT_EQ(*access(true).value, "a2");
    // The cache entry belongs to r3, the credential from the last exchange. The store now holds a
    // different one, so the entry is passed over without force, although its 3600 seconds have
    // hardly begun.
    sign_in("other");  // another sign-in replaced the stored credential
    http.push({200, good_body("a3", "r4")});
    EXPECT_EQ(*access().value, "a3");
    EXPECT_EQ(http.requests().at(2).body, R"({"refresh":"other"})");
}

TEST_F(CredentialRefreshTest, LifetimeRule) {
    const struct {
        const char* field;
        std::uint64_t seconds;
    } cases[] = {
        {"", 3600},
        {R"(,"access_expires_in":0)", 0},
        {R"(,"access_expires_in":-5)", 3600},
        {R"(,"access_expires_in":1.5)", 3600},
        {R"(,"access_expires_in":1e3)", 3600},
        {R"(,"access_expires_in":"3600")", 3600},
        {R"(,"access_expires_in":null)", 3600},
        {R"(,"access_expires_in":18446744073709551615)", std::numeric_limits<std::uint64_t>::max()},
        {R"(,"access_expires_in":18446744073709551616)", 3600},
    };
    // Only a non-negative whole number that fits 64 bits is taken, and zero counts as given. The
    // JSON parser reads 1e3 and 18446744073709551616 (one above the 64-bit maximum) as floating
    // point, so they get the default just as 1.5 does.
    for (const auto& c : cases) {
        EXPECT_EQ(answer_lifetime(json::parse(good_body("a", "r", c.field))), c.seconds) << c.field;
    }
}

TEST_F(CredentialRefreshTest, HugeLifetimesSaturateInsteadOfWrapping) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(expiry_after(1'000, 5), 6'000u);
    EXPECT_EQ(expiry_after(1'000, max), max);
    // Here the product still fits, ending 615 below the maximum, and it is adding the 1'000 that
    // overflows. The line above overflows in the multiplication already, so the two steps need
    // separate checks.
    EXPECT_EQ(expiry_after(1'000, max / 1000), max);
    EXPECT_EQ(expiry_after(max - 10, 1), max);
    sign_in("r1");
    http.push({200, good_body("a1", "r2", R"(,"access_expires_in":18446744073709551615)")});
    ASSERT_TRUE(access());
    // A year is 31'536'000'000 ms, more than 32 bits hold; the leading 365ull keeps the whole
    // product in 64 bits.
    clock.advance(365ull * 24 * 3600 * 1000);
    EXPECT_EQ(*access().value, "a1") << "a saturated expiry stays valid";
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(CredentialRefreshTest, ZeroLifetimeExchangesAgainAtOnce) {
    sign_in("r1");
    http.push({200, good_body("a1", "r2", R"(,"access_expires_in":0)")});
    // Both answers are queued in advance because the second call must go out with the clock
    // unmoved: zero seconds left is never more than sixty.
    http.push({200, good_body("a2", "r3")});
    ASSERT_TRUE(access());
    EXPECT_EQ(*access().value, "a2");
    EXPECT_EQ(http.requests().size(), 2u);
}

TEST_F(CredentialRefreshTest, AnswersThatAreNotSuccessLeaveStoreAndCacheAlone) {
    const struct {
        Answer answer;
        const char* error;
    } cases[] = {
        {{201, good_body("a", "r")}, "server"},
        {{200, R"({"ok":"true","access":"a","refresh":"r"})"}, "server"},
        {{200, R"({"ok":false,"access":"a","refresh":"r"})"}, "server"},
        {{200, R"({"ok":true,"access":"","refresh":"r"})"}, "server"},
        {{200, R"({"ok":true,"access":"a"})"}, "server"},
        {{200, R"({"ok":true,"access":"a","refresh":7})"}, "server"},
        {{200, "not json"}, "server"},
        {{200, R"([{"ok":true}])"}, "server"},
        {{500, good_body("a", "r")}, "server"},
        {{200, good_body("a", "r"), "connection refused"}, "network"},
    };
    sign_in("r1");
    // The cases share one sign-in. As a refused answer leaves r1 stored and the cache empty, the
    // next unforced call sends a request again and takes its own queued answer. The last case has
    // a good status and body, yet its transport error decides.
    for (const auto& c : cases) {
        http.push(c.answer);
        EXPECT_EQ(access().error, c.error) << c.answer.body;
        EXPECT_EQ(store->get_string("ovRefresh", ""), "r1");
        EXPECT_TRUE(cache.access.empty());
    }
    EXPECT_TRUE(notices.empty());
}

TEST_F(CredentialRefreshTest, RefreshGoesOnlyToHttps) {
    sign_in("r1");
    // With a plain http base the call fails before anything is sent, so the refresh credential
    // never leaves in the clear.
    RefreshService plain{http, clock, "http://127.0.0.1:9443"};
    EXPECT_EQ(account_access(cache, *store, observer, plain, false).error, "network");
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(CredentialRefreshTest, Status401SignsOutAndAnnouncesAllFifteenKeys) {
    store->set(json{{"ovRefresh", "r1"}, {"ovAccount", {{"email", "a@b.cn"}}}, {"glossary", "a=b"}});
    account_set_access(cache, clock, "r1", "old", 10);
    http.push({200, good_body("x", "y")});
    // Forced because the entry set above is overwritten by this exchange, which also stores "y"
    // and gives the sign-out something to clear.
    ASSERT_TRUE(access(true));
    // The body is not JSON on purpose: the status alone must lead to the sign-out, where an
    // unreadable body with status 200 gives "server".
    http.push({401, "<html>gone</html>", "", "text/html"});
    EXPECT_EQ(access(true).error, "signed_out");
    // get answers with the default passed for a key that is not stored, so the nulls show that
    // both account values are gone, while the glossary keeps its own value instead of the empty
    // default.
    EXPECT_EQ(store->get(json{{"ovRefresh", nullptr}, {"ovAccount", nullptr}, {"glossary", ""}}),
              (json{{"ovRefresh", nullptr}, {"ovAccount", nullptr}, {"glossary", "a=b"}}));
    json all = json::array();
    for (auto key : ACCOUNT_KEYS) all.push_back(key);
    // The notice lists the keys in the order of ACCOUNT_KEYS, including those this test never
    // stored.
    EXPECT_EQ(notices.back(), all.dump());
    EXPECT_TRUE(cache.access.empty());
    EXPECT_TRUE(cache.refresh.empty());
    EXPECT_FALSE(cache.expiry);
}

TEST_F(CredentialRefreshTest, SetAccessFillsOrEmptiesTheCache) {
    account_set_access(cache, clock, "r1", "a1", 3600);
    EXPECT_EQ(cache.access, "a1");
    EXPECT_EQ(*cache.expiry, clock.now_ms() + 3'600'000);
    // The entry was filled before any sign-in. It becomes usable once the stored credential equals
    // the r1 it was filled with.
    sign_in("r1");
    EXPECT_EQ(*access().value, "a1") << "a handed-over entry serves while its refresh credential is stored";
    // An empty access token clears the entry whole: the r2 and the lifetime passed along with it
    // are not kept.
    account_set_access(cache, clock, "r2", "", 3600);
    EXPECT_TRUE(cache.refresh.empty());
    EXPECT_FALSE(cache.expiry);
    EXPECT_TRUE(http.requests().empty());
}

// The settings window and the toolbar window ask at the same moment: one exchange, and the
// second caller is answered from the refreshed cache with the rotated credential stored.
TEST_F(CredentialRefreshTest, TwoConcurrentCallersShareOneExchange) {
    sign_in("r1");
    Answer held{200, good_body("a1", "r2")};
    // The held answer keeps the first caller inside its exchange, and so holding the cache's lock,
    // until release().
    held.hold = true;
    http.push(held);
    auto first = std::async(std::launch::async, [&] { return access(); });
    // The second caller may start only when the first request is out; otherwise either of them
    // could be the one to exchange.
    http.wait_for_requests(1);
    auto second = std::async(std::launch::async, [&] { return access(); });
    while (cache.lock.queued() < 2) std::this_thread::yield();
    // queued() counts the holder as well as the waiters, so two means that the second caller
    // already stands behind the first. Releasing earlier could let it arrive after the exchange,
    // and the test would no longer show any sharing.
    http.release();
    EXPECT_EQ(*first.get().value, "a1");
    EXPECT_EQ(*second.get().value, "a1");
    EXPECT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(store->get_string("ovRefresh", ""), "r2");
}

TEST_F(CredentialRefreshTest, ForcedCallerBehindAnExchangeExchangesAgainWithTheRotatedCredential) {
    sign_in("r1");
    Answer held{200, good_body("a1", "r2")};
    held.hold = true;
    http.push(held);
    // Queued before the release, since the forced caller sends its request as soon as the first
    // one gives up the lock.
    http.push({200, good_body("a2", "r3")});
    auto first = std::async(std::launch::async, [&] { return access(); });
    http.wait_for_requests(1);
    auto forced = std::async(std::launch::async, [&] { return access(true); });
    while (cache.lock.queued() < 2) std::this_thread::yield();
    http.release();
    EXPECT_EQ(*first.get().value, "a1");
    EXPECT_EQ(*forced.get().value, "a2");
    // The forced caller reads the stored credential only after it gets the lock. Had it read
    // before waiting, it would have sent the spent r1.
    EXPECT_EQ(http.requests().at(1).body, R"({"refresh":"r2"})");
}

TEST(FairLock, ServesWaitersInArrivalOrder) {
    FairLock lock;
    std::vector<int> order;
    // Held by the test itself, so the threads pile up behind it. The count is then 1, and thread i
    // brings it to i + 2; waiting for that number before starting the next thread fixes the
    // arrival order.
    lock.lock();
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&, i] {
            lock.lock();
            // The lock under test also guards this vector, and the test reads it only after
            // joining the threads.
            order.push_back(i);
            lock.unlock();
        });
        while (lock.queued() < static_cast<std::uint64_t>(i + 2)) std::this_thread::yield();
    }
    lock.unlock();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace orvanta::account
