// Opening a page of the maker's site: which page names are accepted, and the address built.
#include <gtest/gtest.h>

#include "fakes/fake_desktop_services.h"
#include "main/open_site.h"

namespace orvanta::main {
namespace {

// The public table with only the site moved to a loopback port, so an expected address shows that
// the base came from the table passed in.
EndpointTable loopback_site() {
    EndpointTable table = public_endpoints();
    table.base(Service::site) = ServiceBase{"127.0.0.1", 8443};
    return table;
}

TEST(OpenSite, AcceptedNamesOpenUnderTheSiteRoot) {
    // 35 letters plus the 5 of ".html" make 40 characters, the longest name accepted. The refused
    // list holds the same shape with 36 letters.
    const std::string forty = std::string(35, 'a') + ".html";
    for (const std::string& page : {std::string("a.html"), std::string("privacy-policy.html"), std::string("terms.html"),
                                   std::string("desktop.html"), std::string("0-9-.html"), forty}) {
        fakes::FakeDesktopServices services;
        auto answer = open_site(services, loopback_site(), page);
        ASSERT_TRUE(answer) << page;
        EXPECT_EQ(*answer.value, nullptr);
        // Comparing the whole list also proves that the page was opened exactly once.
        EXPECT_EQ(services.opened, std::vector<std::string>{"https://127.0.0.1:8443/" + page});
    }
}

TEST(OpenSite, RefusedNamesAnswerBadPageAndOpenNothing) {
    // These are `std::string`, not `const char*`, so that the last entry keeps its NUL byte: its
    // length of 8 is given explicitly, and a plain literal would end after "a".
    const std::string refused[] = {
        ".html",
        "A.html",
        "Terms.html",
        "a.b.html",
        "a/b.html",
        "../x.html",
        "a b.html",
        "a_b.html",
        "\xC3\xA9t\xC3\xA9.html",
        std::string(36, 'a') + ".html",  // 41 characters
        "terms.htm",
        "terms.HTML",
        "terms.html?x=1",
        "terms.html#top",
        "terms.html/",
        "",
        "//evil.example/a.html",
        std::string("a\0b.html", 8),
    };
    for (const auto& page : refused) {
        // A new fake for each name, so an address opened for one cannot hide in the result of
        // another.
        fakes::FakeDesktopServices services;
        auto answer = open_site(services, loopback_site(), page);
        EXPECT_FALSE(answer) << page;
        EXPECT_EQ(answer.error, "bad page") << page;
        EXPECT_TRUE(services.opened.empty()) << page;
    }
}

}  // namespace
}  // namespace orvanta::main
