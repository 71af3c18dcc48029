#pragma once
// The HTTP facility on libcurl: one worker thread drives a curl multi handle, so every
// request streams its head and body as they arrive and can be cancelled at any point.
// Requests come from pages: only the methods they use (GET, POST, DELETE), header names
// that are tokens, and none of the headers that frame the message or name the host.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http.h"

namespace orvanta::platform::linux_backend {

struct CurlHttpOptions {
    // Whether a URL may be reached; nothing is sent for a URL it refuses.
    std::function<bool(std::string_view url)> allow;
    // PEM certificates trusted in addition to the system store (tests only); empty: none.
    std::string extra_ca_file;
};

class CurlHttp final : public Http {
public:
    explicit CurlHttp(CurlHttpOptions options);
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    util::Result<HttpRequestId> start(HttpRequest request, HttpHandlers handlers) override;
    void cancel(HttpRequestId id) override;
    // Requests started and neither finished nor cancelled to the end (each holds a handle).
    std::size_t live_requests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform::linux_backend
