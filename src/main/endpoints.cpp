#include "main/endpoints.h"

#include <nlohmann/json.hpp>

#include "main/allow_list.h"
#include "main/environment.h"
#include "main/test_profile.h"

#ifndef ORVANTA_ACCOUNT_URL
#define ORVANTA_ACCOUNT_URL "https://api.orvanta.com"
#endif
#ifndef ORVANTA_SITE_URL
#define ORVANTA_SITE_URL "https://orvanta.com"
#endif

namespace orvanta::main {

namespace {

struct ServiceInfo {
    Service service;
    std::string_view name;
    std::string_view public_url;
};

constexpr ServiceInfo services[] = {
    {Service::deepl_free, "deepl-free", "https://api-free.deepl.com"},
    {Service::deepl, "deepl", "https://api.deepl.com"},
    {Service::deepseek, "deepseek", "https://api.deepseek.com"},
    {Service::dashscope_cn, "dashscope-cn", "https://dashscope.aliyuncs.com"},
    {Service::dashscope_intl, "dashscope-intl", "https://dashscope-intl.aliyuncs.com"},
    {Service::account, "account", ORVANTA_ACCOUNT_URL},
    {Service::site, "site", ORVANTA_SITE_URL},
};

// A base is a bare origin: "https://host" or "https://host:port", nothing after it.
std::optional<ServiceBase> parse_base(std::string_view text) {
    if (text.empty() || text.back() == '/') return std::nullopt;
    auto url = parse_https_url(text);
    if (!url || url->path_and_query != "/") return std::nullopt;
    return ServiceBase{url->host, url->port};
}

}  // namespace

std::string_view service_name(Service service) { return services[static_cast<std::size_t>(service)].name; }

std::optional<Service> service_by_name(std::string_view name) {
    for (const auto& info : services) {
        if (info.name == name) return info.service;
    }
    return std::nullopt;
}

std::string ServiceBase::url() const {
    std::string text = "https://" + host;
    if (port != 443) text += ":" + std::to_string(port);
    return text;
}

EndpointTable public_endpoints() {
    EndpointTable table;
    for (const auto& info : services) {
        // The build checks the two configurable URLs; the others are fixed above.
        table.base(info.service) = parse_base(info.public_url).value_or(ServiceBase{});
    }
    return table;
}

util::Result<EndpointTable> apply_test_services(EndpointTable table, std::string_view file_text) {
    using Fail = util::Result<EndpointTable>;
    nlohmann::json doc = nlohmann::json::parse(file_text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return Fail::fail("test services: not a JSON object");
    for (const auto& [name, value] : doc.items()) {
        auto service = service_by_name(name);
        if (!service) return Fail::fail("test services: unknown service " + name);
        auto base = value.is_string() ? parse_base(value.get<std::string>()) : std::nullopt;
        if (!base || (base->host != "127.0.0.1" && base->host != "localhost")) {
            return Fail::fail("test services: " + name + " is not an https loopback base");
        }
        table.base(*service) = *base;
    }
    return Fail::ok(std::move(table));
}

util::Result<EndpointTable> resolve_endpoints(const Environment& env, platform::Files& files) {
    using Outcome = util::Result<EndpointTable>;
    EndpointTable table = public_endpoints();
#if defined(ORVANTA_TESTING)
    if (!test_profile(env)) return Outcome::ok(std::move(table));
    if (env.test_services) {
        auto text = files.read_file(*env.test_services);
        if (!text) return Outcome::fail("test services: cannot read " + *env.test_services);
        auto applied = apply_test_services(std::move(table), *text);
        if (!applied) return applied;
        table = std::move(*applied.value);
    }
    if (env.test_ca) table.extra_ca_file = std::filesystem::path(*env.test_ca);
#else
    (void)env;
    (void)files;
#endif
    return Outcome::ok(std::move(table));
}

std::string endpoints_page_script(const EndpointTable& table) {
    nlohmann::ordered_json bases = nlohmann::ordered_json::object();
    for (Service service : all_services) bases[std::string(service_name(service))] = table.base(service).url();
    // Defined, frozen and not configurable, so no page script can redirect a service.
    return "Object.defineProperty(window, \"OV_ENDPOINTS\", {value: Object.freeze(" +
           bases.dump(-1, ' ', /*ensure_ascii=*/true) +
           "), writable: false, enumerable: true, configurable: false});\n";
}

}  // namespace orvanta::main
