/*
 * Compares the pages built into the program with the `ui` folder they come from, then checks what
 * those pages refer to, how a path is looked up, and the content type and security policy they are
 * served with. `page_files()` lists the embedded files and `find_page()` looks one up by its path,
 * which starts with a slash. The reference checks scan the HTML with plain string searches, not a
 * parser, so they depend on attributes being written with double quotes.
 */
#include "main/page_table.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "main/security_policy.h"

namespace orvanta::main {
namespace {

// Four levels up from the test data folder, then into `ui`. Moving either folder breaks this path.
const std::filesystem::path page_folder = std::filesystem::path(OV_TEST_DATA_DIR) / ".." / ".." / ".." / ".." / "ui";

std::string read(const std::filesystem::path& path) {
    // Binary mode keeps line endings as they are on disk; text mode on Windows would turn CR LF
    // into LF and the byte comparison would fail.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PageTable, HoldsEveryPageFileByteForByte) {
    // Files with other extensions are skipped, so they need not be embedded. A new kind of page
    // file has to be added here, or the comparison of the two sets fails once it is embedded.
    const std::set<std::string> served = {".html", ".js", ".css", ".png", ".svg", ".ico", ".json", ".woff2"};
    std::set<std::string> on_disk;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(page_folder)) {
        if (!entry.is_regular_file() || !served.count(entry.path().extension().string())) continue;
        // `generic_string` gives forward slashes on every platform, so a file in a subfolder
        // becomes "/shared/i18n.js" on Windows as well.
        const std::string path = "/" + std::filesystem::relative(entry.path(), page_folder).generic_string();
        on_disk.insert(path);
        auto file = find_page(path);
        ASSERT_TRUE(file) << path << " is not embedded";
        EXPECT_EQ(file->bytes, read(entry.path())) << path;
    }
    std::set<std::string> embedded;
    for (const auto& file : page_files()) embedded.insert(std::string(file.path));
    // The loop above finds files missing from the program; comparing the sets also finds embedded
    // files that are no longer on disk.
    EXPECT_EQ(embedded, on_disk);
    EXPECT_TRUE(embedded.count("/toolbar.html"));
}

// Every src="..." and href="..." of a page that names one of the program's own files.
std::vector<std::string> own_references(const std::string& html) {
    std::vector<std::string> found;
    // The leading space keeps longer attribute names such as `data-src` from matching.
    for (const std::string attribute : {" src=\"", " href=\""}) {
        for (std::size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
            const std::size_t start = at + attribute.size();
            const std::string value = html.substr(start, html.find('"', start) - start);
            if (!value.empty() && value[0] != '#' && value.find(':') == std::string::npos) found.push_back(value);
        }
    }
    return found;
}

TEST(PageTable, EveryReferenceOfEveryPageIsServed) {
    int pages = 0;
    for (const auto& file : page_files()) {
        // Only pages directly in the root are checked, because a reference is resolved below by
        // putting "/" in front of it. In a page in a subfolder the same reference would be
        // relative to that subfolder.
        if (file.path.find('/', 1) != std::string_view::npos || !file.path.ends_with(".html")) continue;
        ++pages;
        for (const auto& target : own_references(std::string(file.bytes))) {
            EXPECT_TRUE(find_page("/" + target)) << file.path << " references " << target;
        }
    }
    // Guards against passing without having looked at a single page.
    EXPECT_GT(pages, 0);
}

// References of one kind ("script" or "link") in document order.
std::vector<std::string> tag_references(const std::string& html, const std::string& tag, const std::string& attribute) {
    std::vector<std::string> found;
    // The space after the tag name stops "link" from matching a longer tag that begins the same
    // way.
    for (std::size_t at = html.find("<" + tag + " "); at != std::string::npos; at = html.find("<" + tag + " ", at + 1)) {
        const std::string element = html.substr(at, html.find('>', at) - at);
        const std::size_t value = element.find(attribute + "=\"");
        // A tag without the attribute, such as an inline script, loads no file and has no place in
        // the order.
        if (value == std::string::npos) continue;
        // Skips the attribute name and the two characters `="`, to the first character of the
        // value.
        const std::size_t start = value + attribute.size() + 2;
        found.push_back(element.substr(start, element.find('"', start) - start));
    }
    return found;
}

// True if `present` can be read from `order` left to right, with gaps allowed. With the order a,
// b, c, the list a, c passes; c, a fails because the search never goes back, and so does a, a
// because each entry is used up once matched.
bool is_in_order(const std::vector<std::string>& present, const std::vector<std::string>& order) {
    std::size_t next = 0;
    for (const auto& item : present) {
        while (next < order.size() && order[next] != item) ++next;
        if (next == order.size()) return false;
        ++next;
    }
    return true;
}

// Each window loads its style sheets and scripts in one fixed order, each script seeing the
// globals of those before it. Pages fill in their tags as the scripts land, so what a page
// names must follow that order (and name nothing else); missing entries are allowed.
TEST(PageTable, PagesLoadInTheirOrder) {
    struct Page {
        const char* path;
        std::vector<std::string> styles;
        std::vector<std::string> scripts;
    };
    const Page pages[] = {
        {"/toolbar.html",
         {"theme.css", "desktop.css"},
         {"shared/i18n.js", "shared/common.js", "i18n-desktop.js", "host.js", "icons.js", "toolbar.js", "account.js",
          "shared/sync-core.js", "sync.js", "update.js", "update-run.js"}},
        {"/popup.html",
         {"theme.css", "desktop.css", "shared/reply-tools.css"},
         {"shared/i18n.js", "shared/common.js", "i18n-desktop.js", "host.js", "icons.js", "shared/engine.js",
          "shared/placedata.js", "shared/localtime.js", "shared/numcheck.js", "shared/replycore.js",
          "shared/reply-tools.js", "assist.js", "update.js", "popup.js"}},
        {"/phrases.html",
         {"theme.css", "desktop.css", "shared/phrase-tools.css"},
         {"shared/i18n.js", "shared/common.js", "i18n-desktop.js", "host.js", "icons.js", "shared/engine.js",
          "shared/placedata.js", "shared/localtime.js", "shared/numcheck.js", "phrases.js"}},
        {"/settings.html",
         {"theme.css", "settings.css"},
         {"shared/i18n.js", "shared/common.js", "i18n-desktop.js", "host.js", "shared/engine.js", "shared/replycore.js",
          "assist.js", "hotkeys.js", "settings.js", "icons.js", "account.js", "shared/sync-core.js", "sync-ui.js",
          "account-page.js", "update.js", "update-ui.js"}},
    };
    for (const auto& page : pages) {
        auto file = find_page(page.path);
        if (!file) continue;  // the window's page has not landed yet
        const std::string html(file->bytes);
        const auto scripts = tag_references(html, "script", "src");
        const auto styles = tag_references(html, "link", "href");
        // The found list is printed on failure, since the result alone does not tell which entry
        // is out of place.
        EXPECT_TRUE(is_in_order(scripts, page.scripts)) << page.path << ": " << ::testing::PrintToString(scripts);
        EXPECT_TRUE(is_in_order(styles, page.styles)) << page.path << ": " << ::testing::PrintToString(styles);
        EXPECT_NE(html.find("<html lang=\"zh-CN\""), std::string::npos) << page.path;
    }
}

// Everything from the first "?" or "#" is cut off, and what remains must match an embedded path
// exactly, with the leading slash and the same letter case. ".." is not resolved, and "/" does not
// stand for a default page.
TEST(PageTable, LookupIgnoresQueryAndFragment) {
    struct Case {
        const char* path;
        const char* found;  // nullptr: not found
    };
    const Case cases[] = {
        {"/toolbar.html", "/toolbar.html"},
        {"/toolbar.html#company", "/toolbar.html"},
        {"/toolbar.html?v=3", "/toolbar.html"},
        {"/toolbar.html?v=3#x", "/toolbar.html"},
        {"/shared/i18n.js", "/shared/i18n.js"},
        {"toolbar.html", nullptr},
        {"/Toolbar.html", nullptr},
        {"/toolbar.html/", nullptr},
        {"/", nullptr},
        {"", nullptr},
        {"/missing.js", nullptr},
        {"/../toolbar.html", nullptr},
    };
    for (const auto& c : cases) {
        auto file = find_page(c.path);
        if (c.found) {
            ASSERT_TRUE(file) << c.path;
            EXPECT_EQ(file->path, c.found);
        } else {
            EXPECT_FALSE(file) << c.path;
        }
    }
}

// The type depends on the path alone, so files that are not embedded get one too. A dot in a
// folder name is no extension: "/shared.d/readme" gets the fallback type, and a fragment is
// ignored.
TEST(PageTable, ContentTypeByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/settings.html", "text/html; charset=utf-8"},
        {"/settings.html#company", "text/html; charset=utf-8"},
        {"/shared/engine.js", "text/javascript; charset=utf-8"},
        {"/theme.css", "text/css; charset=utf-8"},
        {"/shared/icons/icon128.png", "image/png"},
        {"/logo.svg", "image/svg+xml"},
        {"/shared.d/readme", "application/octet-stream"},
        {"/noextension", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type(c.path), c.type) << c.path;
}

TEST(SecurityPolicy, DirectivesInOrderWithScriptHashes) {
    // With no hashes, `script-src` allows only the program's own files, with no stray space before
    // the semicolon.
    EXPECT_EQ(page_security_policy({}),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data:; connect-src 'none'");
    const auto hashes = page_script_hashes();
    ASSERT_FALSE(hashes.empty());
    for (const auto& h : hashes) {
        // 'sha256-' + 44 base64 characters of a 32-byte digest + "'"
        EXPECT_EQ(h.size(), 8u + 44u + 1u) << h;
        EXPECT_EQ(h.rfind("'sha256-", 0), 0u) << h;
        // 32 bytes are ten groups of three and two left over, so the base64 text ends in exactly
        // one "=".
        EXPECT_TRUE(h.ends_with("='")) << h;
    }
    const std::string policy = page_security_policy(hashes);
    EXPECT_NE(policy.find("script-src 'self' " + hashes.front()), std::string::npos) << policy;
}

}  // namespace
}  // namespace orvanta::main
