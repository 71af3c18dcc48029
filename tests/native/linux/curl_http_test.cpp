// The libcurl HTTP facility: what it refuses before sending, and that cancelled requests
// leave nothing behind. Requests go to a loopback port where nobody listens, so nothing
// leaves the machine.
#include "platform/linux/curl_http.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvanta::platform::linux_backend {
namespace {

// A loopback port that was free a moment ago.
int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

CurlHttpOptions allow_all() {
    CurlHttpOptions o;
    o.allow = [](std::string_view) { return true; };
    return o;
}

bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(CurlHttp, PageRequestsCarryOnlyTheMethodsAndHeadersPagesUse) {
    CurlHttp http(allow_all());
    const std::string url = "https://127.0.0.1:" + std::to_string(closed_port()) + "/x";
    struct Case {
        std::string method;
        HttpHeaders headers;
        bool accepted;
    } cases[] = {
        {"GET", {}, true},
        {"POST", {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}}, true},
        {"DELETE", {{"X-Custom_1.~", "v"}}, true},
        {"TRACE", {}, false},
        {"CONNECT", {}, false},
        {"PUT", {}, false},
        {"GET\t", {}, false},
        {"get", {}, false},
        {"", {}, false},
        {"GET", {{"Host", "elsewhere.example"}}, false},
        {"POST", {{"content-length", "0"}}, false},
        {"GET", {{"Connection", "upgrade"}}, false},
        {"POST", {{"Transfer-Encoding", "chunked"}}, false},
        {"GET", {{"X Bad", "v"}}, false},
        {"GET", {{"X:Bad", "v"}}, false},
        {"GET", {{"", "v"}}, false},
        {"GET", {{"X-Ok", "a\r\nHost: elsewhere"}}, false},
    };
    for (const auto& c : cases) {
        HttpRequest r;
        r.method = c.method;
        r.url = url;
        r.headers = c.headers;
        auto started = http.start(r, HttpHandlers{});
        EXPECT_EQ(bool(started), c.accepted) << "method [" << c.method << "] header ["
                                             << (c.headers.empty() ? "" : c.headers.front().first) << "]";
        if (started) http.cancel(*started.value);
    }
}

TEST(CurlHttp, CancelledRequestsAreAllFreed) {
    // Outlives the worker that counts. Only the requests never cancelled are counted: a
    // refused connection can end a request before its cancel is made, and then its end is
    // rightly reported.
    std::atomic<int> done{0};
    CurlHttp http(allow_all());
    const std::string url = "https://127.0.0.1:" + std::to_string(closed_port()) + "/x";
    for (int i = 0; i < 300; ++i) {
        HttpRequest r;
        r.url = url;
        HttpHandlers h;
        if (i % 2 != 0) h.on_done = [&done](const std::string&) { ++done; };
        auto started = http.start(r, std::move(h));
        ASSERT_TRUE(started);
        // Every other one is cancelled at once, most of them before the worker takes them.
        if (i % 2 == 0) http.cancel(*started.value);
    }
    EXPECT_TRUE(eventually([&] { return http.live_requests() == 0; })) << http.live_requests() << " still live";
    // The others ran to their (failed) end and said so.
    EXPECT_TRUE(eventually([&] { return done.load() == 150; })) << done.load();
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
