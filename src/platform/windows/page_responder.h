#pragma once
// What the WebView2 shell answers to a request its views make: the pages are served from
// the embedded page table under the program's own origin (a host that WebView2 sends to
// the web-resource-requested event, never to the network), every HTML answer carries the
// security policy, an unknown path is not found, and any other origin gets no answer from
// us (the shell refuses to navigate there).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform::windows_backend {

// The origin of the program's pages, with its trailing slash.
inline constexpr std::string_view page_origin = "https://orvanta.localhost/";

struct PageAsset {
    std::string_view bytes;
    std::string_view content_type;
};

struct PageServing {
    std::function<std::optional<PageAsset>(std::string_view path)> find;
    std::string security_policy;
};

struct PageResponse {
    int status = 0;
    std::string reason;
    std::string headers;  // "Name: value" lines joined by CRLF, as WebView2 takes them
    std::string_view body;
};

// Whether the URL is one of the program's own pages.
bool is_own_page(std::string_view url);

// The answer for a request; nothing for a URL outside the program's origin.
std::optional<PageResponse> answer_page_request(std::string_view url, const PageServing& serving);

}  // namespace orvanta::platform::windows_backend
