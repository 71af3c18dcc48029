#include "account/credential_refresh.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "account/account_keys.h"

namespace orvanta::account {
namespace {

using nlohmann::json;
using Access = util::Result<std::string>;

struct Exchange {
    int status = 0;
    std::string content_type;
    std::string body;
};

// One request through the facility, waited for on this thread. The facility's own
// time-out ends it after 15 s; the wait below is only a backstop should it never call back.
std::optional<Exchange> send_and_wait(platform::Http& http, platform::HttpRequest request) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done_changed;
        bool done = false;
        bool failed = false;
        Exchange exchange;
    };
    auto shared = std::make_shared<Shared>();
    platform::HttpHandlers handlers;
    handlers.on_head = [shared](const platform::HttpHead& head) {
        std::lock_guard guard(shared->mutex);
        shared->exchange.status = head.status;
        for (const auto& [name, value] : head.headers)
            if (name == "content-type") shared->exchange.content_type = value;
    };
    handlers.on_chunk = [shared](std::string_view chunk) {
        std::lock_guard guard(shared->mutex);
        shared->exchange.body.append(chunk);
    };
    handlers.on_done = [shared](const std::string& error) {
        {
            std::lock_guard guard(shared->mutex);
            shared->failed = !error.empty();
            shared->done = true;
        }
        shared->done_changed.notify_all();
    };
    const std::uint64_t limit = request.timeout_ms;
    auto id = http.start(std::move(request), handlers);
    if (!id) return std::nullopt;
    std::unique_lock guard(shared->mutex);
    if (!shared->done_changed.wait_for(guard, std::chrono::milliseconds(limit + 5'000), [&] { return shared->done; })) {
        guard.unlock();
        http.cancel(*id.value);
        return std::nullopt;
    }
    if (shared->failed) return std::nullopt;
    return shared->exchange;
}

// The body as UTF-8 text: bodies that name ISO-8859-1 are converted, everything else is
// taken as UTF-8 (the JSON reader then refuses what is not).
std::string body_text(const Exchange& exchange) {
    std::string type;
    for (char c : exchange.content_type) type += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (type.find("charset=iso-8859-1") == std::string::npos && type.find("charset=latin1") == std::string::npos)
        return exchange.body;
    std::string out;
    for (unsigned char c : exchange.body) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool non_empty_string(const json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

// Status 200 and {"ok": true, "access": "…", "refresh": "…"}; nothing otherwise.
std::optional<json> successful_answer(int status, const std::string& text) {
    if (status != 200) return std::nullopt;
    json answer = json::parse(text, nullptr, false);
    if (!answer.is_object()) return std::nullopt;
    auto ok = answer.find("ok");
    if (ok == answer.end() || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
    if (!non_empty_string(answer, "access") || !non_empty_string(answer, "refresh")) return std::nullopt;
    return answer;
}

bool cache_serves(const TokenCache& cache, const std::string& stored_refresh, std::uint64_t now_ms) {
    if (cache.access.empty() || !cache.expiry || cache.refresh != stored_refresh) return false;
    const std::uint64_t margin_end =
        now_ms > std::numeric_limits<std::uint64_t>::max() - CACHE_MARGIN_MS ? std::numeric_limits<std::uint64_t>::max()
                                                                             : now_ms + CACHE_MARGIN_MS;
    return margin_end < *cache.expiry;
}

void sign_out(TokenCache& cache, settings::Store& store, const settings::StoreObserver& observer) {
    const std::vector<std::string> keys(ACCOUNT_KEYS.begin(), ACCOUNT_KEYS.end());
    store.remove(keys);
    settings::notify_store_changed(store, observer, keys);
    cache.clear();
}

platform::HttpRequest refresh_request(const RefreshService& service, const std::string& refresh,
                                      const std::string& ui_lang) {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = service.base_url + "/v1/auth/refresh";
    request.headers = {{"Content-Type", "application/json"}, {"Accept-Language", accept_language(ui_lang)}};
    request.body = json{{"refresh", refresh}}.dump();
    request.timeout_ms = REFRESH_TIMEOUT_MS;
    return request;
}

}  // namespace

std::uint64_t expiry_after(std::uint64_t now_ms, std::uint64_t seconds) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    if (seconds > max / 1000) return max;
    const std::uint64_t ms = seconds * 1000;
    return ms > max - now_ms ? max : now_ms + ms;
}

std::uint64_t answer_lifetime(const json& answer) {
    auto it = answer.find("access_expires_in");
    if (it == answer.end()) return DEFAULT_LIFETIME_S;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return DEFAULT_LIFETIME_S;
}

std::string accept_language(std::string_view ui_lang) { return ui_lang == "en" ? "en" : "zh-CN"; }

Access account_access(TokenCache& cache, settings::Store& store, const settings::StoreObserver& observer,
                      const RefreshService& service, bool force) {
    std::lock_guard hold(cache.lock);

    const std::string refresh = store.get_string("ovRefresh", "");
    if (refresh.empty()) return Access::fail("signed_out");
    if (!force && cache_serves(cache, refresh, service.clock.now_ms())) return Access::ok(cache.access);

    // The refresh credential goes only to an https address (the facility checks certificates).
    if (service.base_url.rfind("https://", 0) != 0) return Access::fail("network");
    const std::string ui_lang = store.get_string("uiLang", "zh");
    auto exchange = send_and_wait(service.http, refresh_request(service, refresh, ui_lang));
    if (!exchange) return Access::fail("network");

    if (exchange->status == 401) {
        sign_out(cache, store, observer);
        return Access::fail("signed_out");
    }
    auto answer = successful_answer(exchange->status, body_text(*exchange));
    if (!answer) return Access::fail("server");

    const std::uint64_t lifetime = answer_lifetime(*answer);
    const std::string new_refresh = (*answer)["refresh"].get<std::string>();
    const std::string new_access = (*answer)["access"].get<std::string>();
    const auto keys = store.set(json{{"ovRefresh", new_refresh}});
    settings::notify_store_changed(store, observer, keys);

    cache.refresh = new_refresh;
    cache.access = new_access;
    cache.expiry = expiry_after(service.clock.now_ms(), lifetime);
    return Access::ok(new_access);
}

void account_set_access(TokenCache& cache, util::Clock& clock, const std::string& refresh, const std::string& access,
                        std::uint64_t expires_in_s) {
    std::lock_guard hold(cache.lock);
    if (access.empty()) {
        cache.clear();
        return;
    }
    cache.refresh = refresh;
    cache.access = access;
    cache.expiry = expiry_after(clock.now_ms(), expires_in_s);
}

}  // namespace orvanta::account
