#include "main/allow_list.h"

#include <algorithm>

#include "main/endpoints.h"

namespace orvanta::main {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool is_host_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::optional<std::uint16_t> parse_port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// "." or "..", also written with "%2e": HTTP clients resolve them before sending, which would
// let "/update-desktop.json/../other" reach another file.
bool is_dot_segment(std::string_view segment) {
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size() && segment[i + 1] == '2' && lower(segment[i + 2]) == 'e') {
            decoded += '.';
            i += 2;
        } else {
            decoded += segment[i];
        }
    }
    return decoded == "." || decoded == "..";
}

bool has_dot_segment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (is_dot_segment(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<HttpsUrl> parse_https_url(std::string_view url) {
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '\\') return std::nullopt;
    }
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size() || !iequals(url.substr(0, scheme.size()), scheme)) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());

    std::size_t authority_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authority_end);
    std::string_view tail = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    HttpsUrl parsed;
    std::string_view host = authority;
    if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        auto port = parse_port(authority.substr(colon + 1));
        if (!port) return std::nullopt;
        parsed.port = *port;
    }
    for (char c : host) parsed.host += lower(c);
    if (parsed.host.empty() || parsed.host.front() == '.' || parsed.host.back() == '.' ||
        !std::all_of(parsed.host.begin(), parsed.host.end(), is_host_char)) {
        return std::nullopt;
    }

    tail = tail.substr(0, tail.find('#'));
    std::string path_and_query = (tail.empty() || tail.front() == '?') ? "/" + std::string(tail) : std::string(tail);
    if (has_dot_segment(std::string_view(path_and_query).substr(0, path_and_query.find('?')))) return std::nullopt;
    parsed.path_and_query = std::move(path_and_query);
    return parsed;
}

std::string AllowRule::pattern() const {
    std::string text = "https://" + host;
    if (port != 443) text += ":" + std::to_string(port);
    return text + path_prefix + "*";
}

AllowList allow_list(const EndpointTable& endpoints) {
    AllowList rules;
    for (Service service : all_services) {
        const ServiceBase& base = endpoints.base(service);
        const bool site = service == Service::site;
        rules.push_back(AllowRule{base.host, base.port, site ? "/update-desktop.json" : "/", site});
    }
    return rules;
}

bool url_allowed(const AllowList& rules, std::string_view url) {
    auto parsed = parse_https_url(url);
    if (!parsed) return false;
    const std::string_view path_and_query = parsed->path_and_query;
    const std::string_view path = path_and_query.substr(0, path_and_query.find('?'));
    return std::any_of(rules.begin(), rules.end(), [&](const AllowRule& rule) {
        if (rule.host != parsed->host || rule.port != parsed->port) return false;
        if (rule.file_only) return path == rule.path_prefix;
        return path_and_query.compare(0, rule.path_prefix.size(), rule.path_prefix) == 0;
    });
}

}  // namespace orvanta::main
