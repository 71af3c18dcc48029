#pragma once
// The HTTP facility on WinHTTP: each request runs synchronously on a thread of its own and
// hands its head and body on as they arrive; a cancel closes the request's handle, which
// ends whatever call the thread is in. Redirects are switched off, certificates are checked
// by WinHTTP's defaults, and nothing is sent for a URL the allow-list refuses.
#include <functional>
#include <memory>
#include <string_view>

#include "platform/http.h"

namespace orvanta::platform::windows_backend {

struct WinHttpOptions {
    std::function<bool(std::string_view url)> allow;
};

class WinHttpClient final : public Http {
public:
    explicit WinHttpClient(WinHttpOptions options);
    ~WinHttpClient() override;
    WinHttpClient(const WinHttpClient&) = delete;
    WinHttpClient& operator=(const WinHttpClient&) = delete;

    util::Result<HttpRequestId> start(HttpRequest request, HttpHandlers handlers) override;
    void cancel(HttpRequestId id) override;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// Header lines of a raw CRLF header block (after the status line), names in lower case.
HttpHeaders parse_raw_headers(std::string_view block);

}  // namespace orvanta::platform::windows_backend
