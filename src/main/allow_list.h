#pragma once
// The HTTP allow-list: the only URLs the pages' fetch may reach. A rule is "https://", one
// exact host, the port of its service (443 for the public hosts) and a path pattern whose
// `*` matches any rest of the URL. URLs are parsed before they are matched, so user-info
// tricks ("https://api.deepl.com@evil.example/"), look-alike hosts, other schemes and ports,
// and dot segments that would walk out of a pattern are all refused.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::main {

struct EndpointTable;

// An https URL taken apart: host in lower case, port (443 when none is written), and the
// path with its query ("/" when the URL has no path); the fragment is dropped.
struct HttpsUrl {
    std::string host;
    std::uint16_t port = 443;
    std::string path_and_query;
};

// Nothing for anything but a plain https URL with a host name or IPv4 address: no user
// info, no IPv6 literal, no percent-encoded host, no blanks or control characters, no
// backslashes, no "." or ".." path segments (also when percent-encoded).
std::optional<HttpsUrl> parse_https_url(std::string_view url);

struct AllowRule {
    std::string host;
    std::uint16_t port = 443;
    std::string path_prefix;  // the path pattern without its trailing "*"
    // The rule names one file: the path must be path_prefix itself, and the "*" stands for
    // an optional query only ("/update-desktop.json.bak" is another file).
    bool file_only = false;

    // The pattern as text, e.g. "https://api.deepl.com/*".
    std::string pattern() const;
};

using AllowList = std::vector<AllowRule>;

// The seven rules: every path of DeepL (paid and free), DeepSeek, both DashScope regions and
// the account service, and only the update file (with any query) of the maker's site.
AllowList allow_list(const EndpointTable& endpoints);

bool url_allowed(const AllowList& rules, std::string_view url);

}  // namespace orvanta::main
