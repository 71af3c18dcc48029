#pragma once
// The one table of online services the program talks to. It yields the native constants
// (the credential refresh's base), the page constants (`OV_ENDPOINTS`, injected before the
// page API) and the HTTP allow-list, so a host is written down exactly once.
//
// A testing build started under a test profile may point every service at a loopback
// stand-in: `OV_TEST_SERVICES` names a JSON file mapping service names to
// "https://127.0.0.1:PORT" bases, and `OV_TEST_CA` a PEM file trusted besides the system's
// certificates. A release build ignores both.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "util/result.h"

namespace orvanta::main {

struct Environment;

enum class Service {
    deepl_free,
    deepl,
    deepseek,
    dashscope_cn,
    dashscope_intl,
    account,  // the maker's account and sync service
    site,     // the maker's web site (the update file)
};

inline constexpr std::array<Service, 7> all_services = {
    Service::deepl_free, Service::deepl,   Service::deepseek, Service::dashscope_cn,
    Service::dashscope_intl, Service::account, Service::site,
};

// The name of a service in `OV_ENDPOINTS` and in the test override file ("deepl-free", ...).
std::string_view service_name(Service service);
std::optional<Service> service_by_name(std::string_view name);

// Where one service lives: "https://" + host, with a port only when it is not 443.
struct ServiceBase {
    std::string host;
    std::uint16_t port = 443;

    // "https://api.deepl.com" or "https://127.0.0.1:8443"; never a trailing slash.
    std::string url() const;
};

struct EndpointTable {
    std::array<ServiceBase, all_services.size()> bases;
    // A PEM file the HTTP clients trust in addition to the system store (tests only).
    std::optional<std::filesystem::path> extra_ca_file;

    const ServiceBase& base(Service service) const { return bases[static_cast<std::size_t>(service)]; }
    ServiceBase& base(Service service) { return bases[static_cast<std::size_t>(service)]; }
};

// The public hosts, and the account service and site of this build.
EndpointTable public_endpoints();

// The override file's content applied to the public table. Every member must name a known
// service and hold "https://127.0.0.1:PORT" (or "https://localhost:PORT"); anything else fails
// with a message, so a test never reaches a real service by accident. Services the file does
// not name keep their public base.
util::Result<EndpointTable> apply_test_services(EndpointTable table, std::string_view file_text);

// The endpoints this process uses: the public table, or in a testing build under a test
// profile the `OV_TEST_SERVICES` override (and `OV_TEST_CA`). Fails only when an override is
// given and unusable; the start-up then stops rather than talk to the real services.
util::Result<EndpointTable> resolve_endpoints(const Environment& env, platform::Files& files);

// The script the shell injects at document start, before the page API: a frozen global
// `OV_ENDPOINTS` = { "deepl-free": base, ... } with every base as ServiceBase::url().
std::string endpoints_page_script(const EndpointTable& table);

}  // namespace orvanta::main
