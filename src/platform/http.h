#pragma once
// The HTTP facility behind the pages' fetch and the native credential refresh. A request is
// refused before any connection unless its URL is allowed; headers and body chunks are
// handed over as they arrive; a request can be cancelled at any point; redirects are never
// followed (a 3xx answer is delivered as it is); certificates are always checked.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace orvanta::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    std::uint64_t timeout_ms = 0;  // 0: no limit of the facility's own
};

struct HttpHead {
    int status = 0;
    std::string status_text;
    HttpHeaders headers;  // names in lower case, in arrival order
};

// Called on the facility's worker thread, in this order: `on_head` once, `on_chunk` for each
// piece of the body, then `on_done` once (empty error: the body is complete). After a cancel
// nothing more is called.
struct HttpHandlers {
    std::function<void(const HttpHead&)> on_head;
    std::function<void(std::string_view chunk)> on_chunk;
    std::function<void(const std::string& error)> on_done;
};

using HttpRequestId = std::uint64_t;

class Http {
public:
    virtual ~Http() = default;
    // Fails with "url not allowed" (nothing is sent) or "bad request" before connecting.
    virtual util::Result<HttpRequestId> start(HttpRequest request, HttpHandlers handlers) = 0;
    // Stops the request wherever it is; unknown or finished ids are ignored.
    virtual void cancel(HttpRequestId id) = 0;
};

}  // namespace orvanta::platform
