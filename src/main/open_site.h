#pragma once
// `open_site`: a page of the maker's web site (privacy policy, terms, download page) opened
// in the default browser. Only plain page names are accepted, so a page can never send the
// browser anywhere else.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/endpoints.h"
#include "platform/desktop_services.h"
#include "util/result.h"

namespace orvanta::main {

inline constexpr std::string_view bad_page_text = "bad page";

// 6 to 40 characters, ending in ".html", and before it only a-z, 0-9 and "-" (at least one).
bool is_site_page_name(std::string_view page);

// The site's root ("https://host/") followed by the page name.
std::string site_page_url(const EndpointTable& endpoints, std::string_view page);

// Opens the page and answers null; "bad page" for a refused name, and nothing is opened.
util::Result<nlohmann::json> open_site(platform::DesktopServices& services, const EndpointTable& endpoints,
                                       std::string_view page);

}  // namespace orvanta::main
