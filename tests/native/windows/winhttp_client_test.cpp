// WinHTTP against a one-answer server of the test on the loopback address: the allow-list
// refuses before anything is sent, a redirect is delivered as it is (never followed), and
// the head and body arrive through the handlers.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/windows/winhttp_client.h"

namespace orvanta::platform::windows_backend {
namespace {

// Accepts one connection, keeps what it received and answers `reply`.
class OneAnswerServer {
public:
    // Binds and listens before the thread starts, so a client may connect as soon as the
    // constructor returns. The thread keeps `this`, so the object must stay where it was built.
    explicit OneAnswerServer(std::string reply) : reply_(std::move(reply)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // The zeroed port lets the system choose a free one; getsockname below reads back which it
        // was, for the test to put in its URL.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            std::string got;
            char buffer[4096];
            // Reads until the blank line that ends the request head, which may take several
            // receives. A body arriving later isn't waited for, so only the head can be relied on
            // in what was received.
            while (got.find("\r\n\r\n") == std::string::npos) {
                const int n = recv(client, buffer, sizeof buffer, 0);
                // Zero means the peer closed its side and a negative value is an error; either
                // ends the reading.
                if (n <= 0) break;
                got.append(buffer, static_cast<std::size_t>(n));
            }
            send(client, reply_.data(), static_cast<int>(reply_.size()), 0);
            shutdown(client, SD_SEND);
            closesocket(client);
            std::lock_guard lock(mu_);
            received_ = got;
        });
    }
    ~OneAnswerServer() {
        // Closing the listener releases a thread still waiting in accept, which then gets
        // INVALID_SOCKET and returns. Without it, join would hang when no client ever connected.
        // WSACleanup comes last because the thread uses Winsock until it ends.
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }
    int port() const { return port_; }
    std::string received() {
        std::lock_guard lock(mu_);
        return received_;
    }

private:
    std::string reply_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
    std::mutex mu_;
    std::string received_;
};

// Collects what the handlers deliver. They capture `this`, so an Outcome must outlive every call
// made through them.
struct Outcome {
    std::mutex mu;
    std::condition_variable done_cv;
    std::optional<HttpHead> head;
    std::string body;
    // An empty string means finished without an error, so the optional is what tells that apart
    // from not finished yet.
    std::optional<std::string> done;

    HttpHandlers handlers() {
        return {[this](const HttpHead& h) {
                    std::lock_guard lock(mu);
                    head = h;
                },
                [this](std::string_view chunk) {
                    std::lock_guard lock(mu);
                    // The body can come in several chunks, so each is added to those before.
                    body.append(chunk);
                },
                [this](const std::string& error) {
                    std::lock_guard lock(mu);
                    done = error;
                    done_cv.notify_all();
                }};
    }
    bool wait() {
        std::unique_lock lock(mu);
        // The predicate covers a request that finished before the wait began, as well as spurious
        // wakeups. The result is false if nothing is done within 30 seconds.
        return done_cv.wait_for(lock, std::chrono::seconds(30), [this] { return done.has_value(); });
    }
};

TEST(WinHttpClient, RefusesWhatTheAllowListDoesNotNameAndBadRequests) {
    // A match at position 0 makes this a prefix test. The slash after the host matters: without
    // it, a longer host name starting with the same text would pass.
    WinHttpClient http({[](std::string_view url) { return url.rfind("https://api.example.com/", 0) == 0; }});
    EXPECT_EQ(http.start({"GET", "https://evil.example.com/", {}, "", 0}, {}).error, "url not allowed");
    // The host is the allowed one, but the scheme is part of the prefix.
    EXPECT_EQ(http.start({"GET", "http://api.example.com/", {}, "", 0}, {}).error, "url not allowed");
    // The URL passes the allow-list, so the error comes from the header: its line break would
    // otherwise add a second header, X-B, to the request.
    EXPECT_EQ(http.start({"GET", "https://api.example.com/x", {{"X-A", "1\r\nX-B: 2"}}, "", 0}, {}).error,
              "bad request");
    // A space inside the method would break up the request line, whose parts are separated by
    // spaces.
    EXPECT_EQ(http.start({"GE T", "https://api.example.com/x", {}, "", 0}, {}).error, "bad request");
}

TEST(WinHttpClient, DeliversARedirectAsItIs) {
    OneAnswerServer server(
        "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/elsewhere\r\nContent-Length: 5\r\nX-Note: kept\r\n\r\nmoved");
    // Everything is allowed, so the redirect's staying unfollowed can't be put down to the
    // allow-list.
    WinHttpClient http({[](std::string_view) { return true; }});
    Outcome outcome;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/update-desktop.json?v=1#frag";
    const auto id = http.start({"POST", url, {{"Content-Type", "application/json"}}, "{\"a\":1}", 10000},
                               outcome.handlers());
    ASSERT_TRUE(id) << id.error;
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.done, "");
    ASSERT_TRUE(outcome.head);
    EXPECT_EQ(outcome.head->status, 302);
    EXPECT_EQ(outcome.head->status_text, "Found");
    const auto& headers = outcome.head->headers;
    // The server sent X-Note: the name arrives in lower case, the value unchanged.
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::make_pair(std::string("x-note"), std::string("kept"))),
              headers.end());
    EXPECT_EQ(outcome.body, "moved");
    const std::string received = server.received();
    // The query is sent but the fragment isn't: #frag is gone from the request line. The match at
    // 0 also requires this to be the very start of the request.
    EXPECT_EQ(received.rfind("POST /update-desktop.json?v=1 HTTP/1.1\r\n", 0), 0u) << received;
    EXPECT_NE(received.find("Content-Type: application/json"), std::string::npos);
}

TEST(RawHeaders, SplitIntoLowerCaseNames) {
    // Spaces around a value are trimmed, while a line without a colon and the closing blank line
    // yield no entry.
    EXPECT_EQ(parse_raw_headers("Content-Type: text/html\r\nSet-Cookie:  a=1 \r\nbroken\r\n\r\n"),
              (HttpHeaders{{"content-type", "text/html"}, {"set-cookie", "a=1"}}));
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
