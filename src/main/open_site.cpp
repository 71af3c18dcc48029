#include "main/open_site.h"

#include <algorithm>

namespace orvanta::main {
namespace {

constexpr std::string_view page_suffix = ".html";

bool is_stem_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

bool is_site_page_name(std::string_view page) {
    // Every accepted character is ASCII, so counting bytes is counting characters.
    if (page.size() < 6 || page.size() > 40 || !page.ends_with(page_suffix)) return false;
    const auto stem = page.substr(0, page.size() - page_suffix.size());
    return std::all_of(stem.begin(), stem.end(), is_stem_char);
}

std::string site_page_url(const EndpointTable& endpoints, std::string_view page) {
    return endpoints.base(Service::site).url() + "/" + std::string(page);
}

util::Result<nlohmann::json> open_site(platform::DesktopServices& services, const EndpointTable& endpoints,
                                       std::string_view page) {
    using Answer = util::Result<nlohmann::json>;
    if (!is_site_page_name(page)) return Answer::fail(std::string(bad_page_text));
    services.open_url(site_page_url(endpoints, page));
    return Answer::ok(nullptr);
}

}  // namespace orvanta::main
