#include "main/page_table.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "main/security_policy.h"

namespace orvanta::main {
namespace {

const std::filesystem::path page_folder = std::filesystem::path(OV_TEST_DATA_DIR) / ".." / ".." / ".." / ".." / "ui";

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PageTable, HoldsEveryPageFileByteForByte) {
    const std::set<std::string> served = {".html", ".js", ".css", ".png", ".svg", ".ico", ".json", ".woff2"};
    std::set<std::string> on_disk;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(page_folder)) {
        if (!entry.is_regular_file() || !served.count(entry.path().extension().string())) continue;
        const std::string path = "/" + std::filesystem::relative(entry.path(), page_folder).generic_string();
        on_disk.insert(path);
        auto file = find_page(path);
        ASSERT_TRUE(file) << path << " is not embedded";
        EXPECT_EQ(file->bytes, read(entry.path())) << path;
    }
    std::set<std::string> embedded;
    for (const auto& file : page_files()) embedded.insert(std::string(file.path));
    EXPECT_EQ(embedded, on_disk);
    EXPECT_TRUE(embedded.count("/toolbar.html"));
}

// Every src="..." and href="..." of a page that names one of the program's own files.
std::vector<std::string> own_references(const std::string& html) {
    std::vector<std::string> found;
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
        if (file.path.find('/', 1) != std::string_view::npos || !file.path.ends_with(".html")) continue;
        ++pages;
        for (const auto& target : own_references(std::string(file.bytes))) {
            EXPECT_TRUE(find_page("/" + target)) << file.path << " references " << target;
        }
    }
    EXPECT_GT(pages, 0);
}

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
    EXPECT_EQ(page_security_policy({}),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data:; connect-src 'none'");
    const auto hashes = page_script_hashes();
    ASSERT_FALSE(hashes.empty());
    for (const auto& h : hashes) {
        // 'sha256-' + 44 base64 characters of a 32-byte digest + "'"
        EXPECT_EQ(h.size(), 8u + 44u + 1u) << h;
        EXPECT_EQ(h.rfind("'sha256-", 0), 0u) << h;
        EXPECT_TRUE(h.ends_with("='")) << h;
    }
    const std::string policy = page_security_policy(hashes);
    EXPECT_NE(policy.find("script-src 'self' " + hashes.front()), std::string::npos) << policy;
}

}  // namespace
}  // namespace orvanta::main
