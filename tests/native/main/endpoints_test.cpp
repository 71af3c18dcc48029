/*
 * Checks how service base addresses are built, overridden and handed to pages. Every case starts
 * from `public_endpoints()`, either directly or through `resolve_endpoints`, which adds the test
 * overrides only under certain conditions. `apply_test_services` takes the JSON text of an
 * override and yields either a whole table or an error, and `endpoints_page_script` turns a
 * finished table into script text. Addresses are compared through `url()`, so scheme, host and
 * port are checked together.
 */
#include "main/endpoints.h"

#include <gtest/gtest.h>

#include "fakes/fake_files.h"
#include "main/environment.h"

namespace orvanta::main {
namespace {

TEST(Endpoints, PublicHostsOfTheTranslationServices) {
    const EndpointTable table = public_endpoints();
    EXPECT_EQ(table.base(Service::deepl).url(), "https://api.deepl.com");
    EXPECT_EQ(table.base(Service::deepl_free).url(), "https://api-free.deepl.com");
    EXPECT_EQ(table.base(Service::deepseek).url(), "https://api.deepseek.com");
    EXPECT_EQ(table.base(Service::dashscope_cn).url(), "https://dashscope.aliyuncs.com");
    EXPECT_EQ(table.base(Service::dashscope_intl).url(), "https://dashscope-intl.aliyuncs.com");
    // These two hosts come from the build setting, so no fixed address can be expected here, only
    // one that is not empty.
    for (Service s : {Service::account, Service::site}) {
        EXPECT_FALSE(table.base(s).host.empty()) << service_name(s) << ": the build setting is a valid base";
    }
    EXPECT_FALSE(table.extra_ca_file);
}

TEST(Endpoints, PageScriptFreezesEveryBase) {
    EndpointTable table = public_endpoints();
    table.base(Service::site) = ServiceBase{"127.0.0.1", 9443};
    const std::string script = endpoints_page_script(table);
    // `rfind` with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(script.rfind("Object.defineProperty(window, \"OV_ENDPOINTS\", {value: Object.freeze({", 0), 0u)
        << script;
    for (Service s : all_services) {
        const std::string member = "\"" + std::string(service_name(s)) + "\":\"" + table.base(s).url() + "\"";
        EXPECT_NE(script.find(member), std::string::npos) << member << " in " << script;
    }
    EXPECT_NE(script.find("\"site\":\"https://127.0.0.1:9443\""), std::string::npos);
    EXPECT_NE(script.find("configurable: false"), std::string::npos);
}

TEST(Endpoints, TestOverrideFileIsCheckedWhole) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Accepted text is a JSON object whose keys are known service names and whose values are https
    // strings on a loopback host, with nothing after the port, not even a slash. An empty object
    // is fine and changes nothing.
    const Case cases[] = {
        {R"({"deepl":"https://127.0.0.1:8443","account":"https://localhost:9000"})", true},
        {R"({})", true},
        {R"({"deepl":"https://api.deepl.com"})", false},  // a test must never reach a real host
        {R"({"deepl":"http://127.0.0.1:8443"})", false},
        {R"({"deepl":"https://127.0.0.1:8443/"})", false},
        {R"({"deepl":"https://127.0.0.1:8443/v2"})", false},
        {R"({"deepl":8443})", false},
        {R"({"translator":"https://127.0.0.1:8443"})", false},
        {R"(["https://127.0.0.1:8443"])", false},
        {R"(not json)", false},
    };
    for (const auto& c : cases) {
        auto result = apply_test_services(public_endpoints(), c.text);
        EXPECT_EQ(result.has_value(), c.ok) << c.text << " " << result.error;
    }
    auto applied = apply_test_services(public_endpoints(), cases[0].text);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied.value->base(Service::deepl).url(), "https://127.0.0.1:8443");
    EXPECT_EQ(applied.value->base(Service::account).url(), "https://localhost:9000");
    // A service the override does not name keeps its public base.
    EXPECT_EQ(applied.value->base(Service::deepseek).url(), "https://api.deepseek.com");
}

TEST(Endpoints, OverrideNeedsATestProfile) {
    fakes::FakeFiles files;
    files.files["/t/services.json"] = R"({"deepseek":"https://127.0.0.1:7443"})";
    Environment env;
    env.temp_folder = "/tmp";
    env.test_services = "/t/services.json";
    env.test_ca = "/t/ca.pem";

    // Without a test profile the override is ignored, not refused: the start succeeds with the
    // public address and no extra certificate file.
    auto without_profile = resolve_endpoints(env, files);
    ASSERT_TRUE(without_profile);
    EXPECT_EQ(without_profile.value->base(Service::deepseek).url(), "https://api.deepseek.com");
    EXPECT_FALSE(without_profile.value->extra_ca_file);

    env.test_profile = "qa";
    auto with_profile = resolve_endpoints(env, files);
    // The call succeeds in both kinds of build, but only one with ORVANTA_TESTING defined reads
    // the override. The other keeps the public address even with a profile set.
    ASSERT_TRUE(with_profile);
#if defined(ORVANTA_TESTING)
    EXPECT_EQ(with_profile.value->base(Service::deepseek).url(), "https://127.0.0.1:7443");
    EXPECT_EQ(with_profile.value->extra_ca_file, std::filesystem::path("/t/ca.pem"));

    env.test_services = "/t/missing.json";
    EXPECT_FALSE(resolve_endpoints(env, files)) << "a named but unreadable override stops the start";
#else
    EXPECT_EQ(with_profile.value->base(Service::deepseek).url(), "https://api.deepseek.com");
#endif
}

TEST(Endpoints, NamesRoundTrip) {
    for (Service s : all_services) EXPECT_EQ(service_by_name(service_name(s)), s);
    // Lookup by name is case-sensitive: "deepl" is a service name, "DeepL" is not.
    EXPECT_FALSE(service_by_name("DeepL"));
}

}  // namespace
}  // namespace orvanta::main
