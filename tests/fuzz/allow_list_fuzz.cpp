// The HTTP allow-list against libcurl's own URL parser: whatever our parser lets through,
// curl (which sends the request) must read as https to the same host, port and path that
// the matching rule names.
#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/allow_list.h"
#include "main/endpoints.h"

namespace {

using namespace orvanta::main;

AllowList rules() {
    EndpointTable table;
    const char* hosts[] = {"api-free.deepl.com", "api.deepl.com", "api.deepseek.com", "dashscope.aliyuncs.com",
                           "dashscope-intl.aliyuncs.com", "api.orvanta.com", "orvanta.com"};
    for (std::size_t i = 0; i < all_services.size(); ++i) table.base(all_services[i]) = ServiceBase{hosts[i], 443};
    // A loopback base with a port, as the tests use.
    table.base(Service::deepl) = ServiceBase{"127.0.0.1", 8443};
    return allow_list(table);
}

std::string part(CURLU* u, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(u, which, &value, flags) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const AllowList list = rules();
    const std::string url(reinterpret_cast<const char*>(data), size);
    if (!url_allowed(list, url)) return 0;
    if (url.find('\0') != std::string::npos) std::abort();  // C strings would cut it short

    CURLU* u = curl_url();
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) std::abort();
    const std::string scheme = lower(part(u, CURLUPART_SCHEME));
    const std::string host = lower(part(u, CURLUPART_HOST));
    const std::string port = part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const std::string path = part(u, CURLUPART_PATH);
    const std::string user = part(u, CURLUPART_USER);
    curl_url_cleanup(u);
    if (scheme != "https" || !user.empty()) std::abort();
    const bool matched = std::any_of(list.begin(), list.end(), [&](const AllowRule& r) {
        if (r.host != host || std::to_string(r.port) != port) return false;
        return r.file_only ? path == r.path_prefix : path.rfind(r.path_prefix, 0) == 0;
    });
    if (!matched) std::abort();
    return 0;
}
