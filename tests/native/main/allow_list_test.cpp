#include "main/allow_list.h"

#include <gtest/gtest.h>

#include "main/endpoints.h"

namespace orvanta::main {
namespace {

// The public table with the maker's hosts fixed, whatever this build was configured with.
EndpointTable endpoints() {
    EndpointTable table = public_endpoints();
    table.base(Service::account) = ServiceBase{"api.orvanta.com", 443};
    table.base(Service::site) = ServiceBase{"orvanta.com", 443};
    return table;
}

struct UrlCase {
    const char* url;
    bool allowed;
};

TEST(AllowList, AdmitsOnlyTheServicePatterns) {
    const AllowList rules = allow_list(endpoints());
    const UrlCase cases[] = {
        {"https://api.deepl.com/v2/translate", true},
        {"https://api-free.deepl.com/v2/usage", true},
        {"https://api.deepseek.com/chat/completions", true},
        {"https://api.deepseek.com/user/balance", true},
        {"https://dashscope.aliyuncs.com/compatible-mode/v1/chat/completions", true},
        {"https://dashscope-intl.aliyuncs.com/compatible-mode/v1/chat/completions", true},
        {"https://api.orvanta.com/v1/sync?since=3", true},
        {"https://orvanta.com/update-desktop.json", true},
        {"https://orvanta.com/update-desktop.json?t=1735210000", true},
        {"https://api.deepl.com", true},
        {"https://API.DeepL.com/v2/translate", true},
        {"HTTPS://api.deepl.com/v2/translate", true},
        {"https://api.deepl.com:443/v2/translate", true},
        {"https://api.deepl.com/v2/translate#frag", true},
        // the site serves nothing else to the pages
        {"https://orvanta.com/", false},
        {"https://orvanta.com/account", false},
        {"https://orvanta.com/update.json", false},
        {"https://orvanta.com/update-desktop.json/../secret", false},
        {"https://orvanta.com/update-desktop.json/%2e%2E/secret", false},
        // only the update file itself, with or without a query
        {"https://orvanta.com/update-desktop.json?", true},
        {"https://orvanta.com/update-desktop.json#top", true},
        {"https://orvanta.com/update-desktop.json.bak", false},
        {"https://orvanta.com/update-desktop.jsonx/admin", false},
        {"https://orvanta.com/update-desktop.json%2f..%2fsecret", false},
        {"https://orvanta.com/update-desktop.json/", false},
        {"https://orvanta.com/update-desktop.json;x", false},
        {"https://orvanta.com/update-desktop.JSON", false},
        {"https://api.deepl.com/v2/./translate", false},
        // other schemes, ports and malformed forms
        {"http://api.deepl.com/v2/translate", false},
        {"wss://api.deepl.com/", false},
        {"ftp://api.deepl.com/", false},
        {"https://api.deepl.com:8443/v2/translate", false},
        {"https://api.deepl.com:/v2/translate", false},
        {"https://api.deepl.com:0/", false},
        {"https://api.deepl.com:99999/", false},
        {"https:/api.deepl.com/v2", false},
        {"//api.deepl.com/v2", false},
        {"api.deepl.com/v2", false},
        {"", false},
        {"https://", false},
        {"https://api.deepl.com\\@evil.example/", false},
        {"https://api.deepl.com /v2", false},
        {"https://api.deepl.com\t/v2", false},
        // user info and look-alike hosts
        {"https://api.deepl.com@evil.example/v2/translate", false},
        {"https://user:pass@api.deepl.com/v2/translate", false},
        {"https://evil.example/?https://api.deepl.com/", false},
        {"https://api.deepl.com.evil.example/v2", false},
        {"https://evilapi.deepl.com/v2", false},
        {"https://deepl.com/v2", false},
        {"https://api.deepl.com./v2", false},
        {"https://api%2edeepl.com/v2", false},
        {"https://[::1]/v2", false},
        {"https://api.deepseek.co/chat", false},
        {"https://dashscope.aliyuncs.com.cn/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(url_allowed(rules, c.url), c.allowed) << c.url;
    }
}

TEST(AllowList, TestBasesCarryTheirPort) {
    auto table = apply_test_services(endpoints(),
                                     R"({"deepl":"https://127.0.0.1:8443","site":"https://127.0.0.1:9443"})");
    ASSERT_TRUE(table) << table.error;
    const AllowList rules = allow_list(*table.value);
    EXPECT_TRUE(url_allowed(rules, "https://127.0.0.1:8443/v2/translate"));
    EXPECT_TRUE(url_allowed(rules, "https://127.0.0.1:9443/update-desktop.json?t=1"));
    EXPECT_FALSE(url_allowed(rules, "https://127.0.0.1:9443/other"));
    EXPECT_FALSE(url_allowed(rules, "https://127.0.0.1/v2/translate"));
    EXPECT_FALSE(url_allowed(rules, "https://127.0.0.1:8444/v2/translate"));
    EXPECT_FALSE(url_allowed(rules, "https://api.deepl.com/v2/translate")) << "the overridden host is gone";
    EXPECT_TRUE(url_allowed(rules, "https://api-free.deepl.com/v2/translate")) << "others keep theirs";
}

TEST(AllowList, PatternsReadAsWritten) {
    const AllowList rules = allow_list(endpoints());
    std::vector<std::string> patterns;
    for (const auto& rule : rules) patterns.push_back(rule.pattern());
    EXPECT_EQ(patterns, (std::vector<std::string>{
                            "https://api-free.deepl.com/*",
                            "https://api.deepl.com/*",
                            "https://api.deepseek.com/*",
                            "https://dashscope.aliyuncs.com/*",
                            "https://dashscope-intl.aliyuncs.com/*",
                            "https://api.orvanta.com/*",
                            "https://orvanta.com/update-desktop.json*",
                        }));
}

TEST(HttpsUrl, SplitsHostPortAndPath) {
    auto url = parse_https_url("https://Example.COM:8443?q=1#x");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, "example.com");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path_and_query, "/?q=1");
}

}  // namespace
}  // namespace orvanta::main
