// The WebView2 host's own parts that need no runtime: the answers to page requests from the
// embedded page table, and the reference counting of the COM objects the program makes.
#include <gtest/gtest.h>

#include "main/page_table.h"
#include "main/security_policy.h"
#include "platform/windows/environment_options.h"
#include "platform/windows/page_responder.h"

namespace orvanta::platform::windows_backend {
namespace {

// Joins the program's page table and security policy to the page responder, checks its answers by
// URL, and takes one COM object through its counts, queries and strings. The function here builds
// a PageServing whose callback turns a table entry into bytes and a content type, and both
// responder tests pass it to answer_page_request. They tell three outcomes apart: 200 with a body,
// 404 for an unknown path on the program's origin, and no answer for another origin. The COM test
// uses none of this, and its steps depend on their order, since each expected count follows from
// the calls before it.
PageServing program_serving() {
    PageServing serving;
    serving.find = [](std::string_view path) -> std::optional<PageAsset> {
        const auto file = main::find_page(path);
        if (!file) return std::nullopt;
        return PageAsset{file->bytes, main::content_type(file->path)};
    };
    serving.security_policy = main::page_security_policy(main::page_script_hashes());
    return serving;
}

TEST(PageResponder, ServesTheTableWithTypesAndThePolicyOnHtml) {
    const PageServing serving = program_serving();
    // The leading line break requires the policy to begin a header line of its own, after the
    // content type.
    const std::string policy_line = "\r\nContent-Security-Policy: " + serving.security_policy;
    const struct {
        std::string url;
        std::string type;
        bool policy;
    } cases[] = {
        {"https://orvanta.localhost/toolbar.html", "text/html; charset=utf-8", true},
        {"https://orvanta.localhost/settings.html#company", "text/html; charset=utf-8", true},
        {"https://orvanta.localhost/shared/engine.js?v=2", "text/javascript; charset=utf-8", false},
        {"https://orvanta.localhost/theme.css", "text/css; charset=utf-8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The fragment and the query must be dropped before the lookup: `/shared/engine.js?v=2`
        // has to find `shared/engine.js`.
        const auto answer = answer_page_request(c.url, serving);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // rfind with position 0 can match only at the start, so this is a starts-with test.
        EXPECT_EQ(answer->headers.rfind("Content-Type: " + c.type, 0), 0u) << answer->headers;
        EXPECT_EQ(answer->headers.find(policy_line) != std::string::npos, c.policy) << answer->headers;
        EXPECT_FALSE(answer->body.empty());
    }
    const auto settings = answer_page_request("https://orvanta.localhost/settings.html", serving);
    const auto company = answer_page_request("https://orvanta.localhost/settings.html#company", serving);
    // The pointers are equal, not just the text: both bodies refer to the same table bytes.
    EXPECT_EQ(settings->body.data(), company->body.data()) << "one table entry for both";
    EXPECT_NE(serving.security_policy.find("script-src 'self'"), std::string::npos);
}

TEST(PageResponder, UnknownPathsAreNotFoundAndOtherOriginsGetNoAnswer) {
    const PageServing serving = program_serving();
    const auto missing = answer_page_request("https://orvanta.localhost/missing.js", serving);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // Each URL misses the origin in one way: another host, another scheme, the host as a mere
    // prefix, and the host one letter short.
    for (const char* url : {"https://example.com/toolbar.html", "http://orvanta.localhost/toolbar.html",
                            "https://orvanta.localhost.evil.com/toolbar.html", "https://orvanta.localhos/"})
        EXPECT_FALSE(answer_page_request(url, serving)) << url;
    EXPECT_TRUE(is_own_page("https://orvanta.localhost/popup.html"));
    EXPECT_FALSE(is_own_page("https://orvanta.localhost"));
}

TEST(ComObjects, CountReferencesAndAnswerOnlyTheirInterfaces) {
    auto* options = new EnvironmentOptions();  // the creator's reference
    IUnknown* unknown = nullptr;
    ASSERT_EQ(options->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ICoreWebView2EnvironmentOptions* as_options = nullptr;
    ASSERT_EQ(options->QueryInterface(ICoreWebView2EnvironmentOptions::iid, reinterpret_cast<void**>(&as_options)),
              S_OK);
    EXPECT_EQ(static_cast<void*>(as_options), static_cast<void*>(unknown)) << "one identity";
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(options->QueryInterface(ICoreWebView2Environment::iid, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // This failed query must add no reference: the next AddRef gives 4, from the creator, two
    // successful queries and itself.
    EXPECT_EQ(options->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    EXPECT_EQ(as_options->AddRef(), 4u);
    EXPECT_EQ(as_options->Release(), 3u);
    EXPECT_EQ(unknown->Release(), 2u);
    EXPECT_EQ(as_options->Release(), 1u);

    // Strings go out in task memory, which the caller frees.
    ASSERT_EQ(options->put_Language(L"zh-CN"), S_OK);
    LPWSTR language = nullptr;
    ASSERT_EQ(options->get_Language(&language), S_OK);
    EXPECT_STREQ(language, L"zh-CN");
    CoTaskMemFree(language);
    // Starts as TRUE so that a getter that wrote nothing would be noticed.
    BOOL sso = TRUE;
    ASSERT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso), S_OK);
    EXPECT_FALSE(sso);
    EXPECT_EQ(options->Release(), 0u) << "the last release deletes it";
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
