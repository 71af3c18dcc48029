// Build tool: embeds the page folder into the program as one generated C++ source.
//
//   orvanta_page_table_gen <output.cpp> <page folder> <relative file>...
//
// Every file becomes one table entry "/<relative path>" with its bytes (uncompressed) and
// the base64 SHA-256 of its content. Before writing, every script and style sheet (and
// image) that a top-level HTML page references must be one of the files; otherwise the
// build stops and names the page and the reference.
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool read_all(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

std::string sha256_base64(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(written));
}

// The table path a reference of a top-level page resolves to, or nothing for references
// that leave the program's own files (other schemes, data URLs, fragments only).
bool table_path_of(std::string reference, std::string& path) {
    reference = reference.substr(0, reference.find_first_of("?#"));
    if (reference.empty() || reference.find(':') != std::string::npos || reference.rfind("//", 0) == 0) {
        return false;
    }
    while (reference.rfind("./", 0) == 0) reference.erase(0, 2);
    path = reference.front() == '/' ? reference : "/" + reference;
    return true;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value of the first src= or href= attribute of one tag's text ("<script src=...>").
std::optional<std::string> link_attribute(const std::string& tag) {
    const std::string lower = lowered(tag);
    for (const char* name : {" src", " href", "\tsrc", "\thref", "\nsrc", "\nhref"}) {
        std::size_t at = lower.find(name);
        if (at == std::string::npos) continue;
        std::size_t pos = at + std::strlen(name);
        while (pos < tag.size() && std::isspace(static_cast<unsigned char>(tag[pos]))) ++pos;
        if (pos >= tag.size() || tag[pos] != '=') continue;
        ++pos;
        while (pos < tag.size() && std::isspace(static_cast<unsigned char>(tag[pos]))) ++pos;
        if (pos >= tag.size() || (tag[pos] != '"' && tag[pos] != '\'')) continue;
        const char quote = tag[pos];
        std::size_t end = tag.find(quote, pos + 1);
        if (end == std::string::npos) continue;
        return tag.substr(pos + 1, end - pos - 1);
    }
    return std::nullopt;
}

// References of <script src>, <link href> and <img src> in a page.
std::vector<std::string> references(const std::string& html) {
    std::vector<std::string> found;
    const std::string lower = lowered(html);
    for (std::size_t open = lower.find('<'); open != std::string::npos; open = lower.find('<', open + 1)) {
        bool wanted = false;
        for (const char* name : {"script", "link", "img"}) {
            const std::size_t length = std::strlen(name);
            const char after = open + 1 + length < lower.size() ? lower[open + 1 + length] : '>';
            if (lower.compare(open + 1, length, name) == 0 &&
                (std::isspace(static_cast<unsigned char>(after)) || after == '>' || after == '/')) {
                wanted = true;
            }
        }
        if (!wanted) continue;
        const std::size_t close = html.find('>', open);
        if (close == std::string::npos) break;
        if (auto value = link_attribute(html.substr(open, close - open + 1))) found.push_back(*value);
    }
    return found;
}

void write_literal(std::ostream& out, const std::string& bytes) {
    static const char* hex = "0123456789abcdef";
    out << "\n        \"";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 32 == 0) out << "\"\n        \"";
        auto byte = static_cast<unsigned char>(bytes[i]);
        out << "\\x" << hex[byte >> 4] << hex[byte & 15];
    }
    out << "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " <output.cpp> <page folder> <file>...\n";
        return 2;
    }
    const std::string output = argv[1];
    const std::string root = argv[2];
    std::vector<std::string> files(argv + 3, argv + argc);
    std::sort(files.begin(), files.end());

    std::set<std::string> paths;
    for (const auto& file : files) paths.insert("/" + file);

    std::vector<std::string> contents(files.size());
    bool complete = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!read_all(root + "/" + files[i], contents[i])) {
            std::cerr << "page table: cannot read " << root << "/" << files[i] << "\n";
            return 1;
        }
        const bool top_level_page = files[i].find('/') == std::string::npos &&
                                    files[i].size() > 5 && files[i].ends_with(".html");
        if (!top_level_page) continue;
        for (const auto& reference : references(contents[i])) {
            std::string path;
            if (table_path_of(reference, path) && !paths.count(path)) {
                std::cerr << "page table: " << files[i] << " references \"" << reference
                          << "\", which is not in the page folder\n";
                complete = false;
            }
        }
    }
    if (!complete) return 1;

    std::ostringstream out;
    out << "// Generated by cmake/page_table_gen.cpp from the page folder. Do not edit.\n"
        << "#include \"main/page_table.h\"\n\n"
        << "namespace orvanta::main::generated {\n\n"
        << "using namespace std::string_view_literals;\n\n"
        << "extern const PageFile page_files[];\n"
        << "extern const std::size_t page_file_count;\n\n"
        << "const PageFile page_files[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "    {\"/" << files[i] << "\"sv,";
        write_literal(out, contents[i]);
        out << "sv,\n        \"" << sha256_base64(contents[i]) << "\"sv},\n";
    }
    if (files.empty()) out << "    {\"\"sv, \"\"sv, \"\"sv},\n";
    out << "};\n\nconst std::size_t page_file_count = " << files.size() << ";\n\n"
        << "}  // namespace orvanta::main::generated\n";

    // Rewritten only when the content changes, so an unchanged page folder rebuilds nothing.
    std::string previous;
    if (read_all(output, previous) && previous == out.str()) return 0;
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << out.str();
    return file ? 0 : 1;
}
