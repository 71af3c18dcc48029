#include "platform/windows/page_responder.h"

namespace orvanta::platform::windows_backend {

bool is_own_page(std::string_view url) {
    return url.substr(0, page_origin.size()) == page_origin;
}

std::optional<PageResponse> answer_page_request(std::string_view url, const PageServing& serving) {
    if (!is_own_page(url)) return std::nullopt;
    // The table's paths begin with "/"; the query and the fragment are not part of them.
    std::string_view path = url.substr(page_origin.size() - 1);
    path = path.substr(0, path.find_first_of("?#"));
    const auto asset = serving.find ? serving.find(path) : std::nullopt;
    if (!asset) return PageResponse{404, "Not Found", "Content-Type: text/plain; charset=utf-8", "not found"};
    PageResponse response{200, "OK", "Content-Type: " + std::string(asset->content_type), asset->bytes};
    if (asset->content_type.substr(0, 9) == "text/html" && !serving.security_policy.empty())
        response.headers += "\r\nContent-Security-Policy: " + serving.security_policy;
    return response;
}

}  // namespace orvanta::platform::windows_backend
