#include "platform/page_message.h"

#include <set>
#include <vector>

namespace orvanta::platform {

using nlohmann::json;

namespace {

const json* find_member(const json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

util::Result<PageMessage> refuse(std::string_view member) {
    return util::Result<PageMessage>::fail("bad message: member `" + std::string(member) + "`");
}

std::optional<HttpHeaders> headers_member(const json& object) {
    const json* m = find_member(object, "headers");
    if (!m) return HttpHeaders{};
    if (!m->is_array()) return std::nullopt;
    HttpHeaders out;
    for (const auto& pair : *m) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return std::nullopt;
        out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    return out;
}

// Walks the text keeping the names seen in each open object.
struct RepeatFinder : nlohmann::json_sax<json> {
    std::vector<std::set<std::string>> open;
    bool repeated = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        open.emplace_back();
        return true;
    }
    bool key(string_t& name) override {
        if (!open.back().insert(name).second) repeated = true;
        return !repeated;  // one is enough: stop reading
    }
    bool end_object() override {
        open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

}  // namespace

bool repeats_a_member(std::string_view text) {
    RepeatFinder finder;
    json::sax_parse(text, &finder, json::input_format_t::json, false);
    return finder.repeated;
}

std::optional<std::string> string_member(const json& object, std::string_view name, std::string fallback) {
    const json* m = find_member(object, name);
    if (!m) return fallback;
    if (!m->is_string()) return std::nullopt;
    return m->get<std::string>();
}

std::optional<long long> integer_member(const json& object, std::string_view name, long long fallback) {
    const json* m = find_member(object, name);
    if (!m) return fallback;
    if (m->is_number_integer()) return m->get<long long>();
    // Page numbers are doubles; a whole one in range is as good as an integer.
    if (m->is_number_float()) {
        const double d = m->get<double>();
        if (d >= -9007199254740992.0 && d <= 9007199254740992.0 && d == static_cast<double>(static_cast<long long>(d)))
            return static_cast<long long>(d);
    }
    return std::nullopt;
}

std::optional<bool> bool_member(const json& object, std::string_view name, bool fallback) {
    const json* m = find_member(object, name);
    if (!m) return fallback;
    if (!m->is_boolean()) return std::nullopt;
    return m->get<bool>();
}

util::Result<PageMessage> decode_page_message(const json& message) {
    if (!message.is_object()) return util::Result<PageMessage>::fail("bad message");
    const json* k = find_member(message, "k");
    if (!k || !k->is_string()) return refuse("k");
    const std::string kind = k->get<std::string>();
    PageMessage out;
    if (kind == "invoke") {
        out.kind = PageMessage::Kind::invoke;
        const json* cmd = find_member(message, "cmd");
        if (!cmd || !cmd->is_string()) return refuse("cmd");
        out.command = cmd->get<std::string>();
        const json* args = find_member(message, "args");
        if (args && !args->is_object()) return refuse("args");
        out.args = args ? *args : json::object();
    } else if (kind == "emit") {
        out.kind = PageMessage::Kind::emit;
        const json* event = find_member(message, "event");
        if (!event || !event->is_string()) return refuse("event");
        out.event = event->get<std::string>();
        const json* payload = find_member(message, "payload");
        out.payload = payload ? *payload : json();
    } else if (kind == "fetch" || kind == "cancel") {
        out.kind = kind == "fetch" ? PageMessage::Kind::fetch : PageMessage::Kind::cancel;
        const json* id = find_member(message, "id");
        auto number = id ? integer_member(message, "id") : std::nullopt;
        if (!number) return refuse("id");
        out.id = *number;
        if (out.kind == PageMessage::Kind::fetch) {
            auto url = find_member(message, "url") ? string_member(message, "url") : std::nullopt;
            if (!url) return refuse("url");
            auto method = string_member(message, "method", "GET");
            if (!method) return refuse("method");
            auto body = string_member(message, "body");
            if (!body) return refuse("body");
            auto headers = headers_member(message);
            if (!headers) return refuse("headers");
            out.request.url = std::move(*url);
            out.request.method = std::move(*method);
            out.request.body = std::move(*body);
            out.request.headers = std::move(*headers);
        }
    } else if (kind == "drag") {
        out.kind = PageMessage::Kind::drag;
    } else if (kind == "title") {
        out.kind = PageMessage::Kind::title;
        auto title = string_member(message, "title");
        if (!title) return refuse("title");
        out.title = std::move(*title);
    } else {
        return refuse("k");
    }
    return util::Result<PageMessage>::ok(std::move(out));
}

}  // namespace orvanta::platform
