#pragma once
// `account_access` and `account_set_access`: the one place where the refresh credential is
// exchanged for an access credential. Every exchange runs under the TokenCache lock, held
// across the request, the store writes and the announcements, because the account service
// treats two exchanges with the same refresh credential as a stolen credential.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/token_cache.h"
#include "platform/http.h"
#include "settings/store.h"
#include "settings/store_commands.h"
#include "util/clock.h"
#include "util/result.h"

namespace orvanta::account {

// What the exchange talks to: the HTTP facility (certificates always checked), the
// monotonic clock of the cache, and the account service base ("https://host[:port]").
struct RefreshService {
    platform::Http& http;
    util::Clock& clock;
    std::string base_url;
};

inline constexpr std::uint64_t REFRESH_TIMEOUT_MS = 15'000;
inline constexpr std::uint64_t CACHE_MARGIN_MS = 60'000;
inline constexpr std::uint64_t DEFAULT_LIFETIME_S = 3'600;

// The access credential, or "signed_out", "network", "server".
util::Result<std::string> account_access(TokenCache& cache, settings::Store& store,
                                         const settings::StoreObserver& observer,
                                         const RefreshService& service, bool force);

// Hands a credential pair to the cache (after a sign-in), or empties it when `access` is
// empty. Never touches the store.
void account_set_access(TokenCache& cache, util::Clock& clock, const std::string& refresh,
                        const std::string& access, std::uint64_t expires_in_s);

// now + seconds in ms, saturating instead of wrapping: a lifetime too large to represent
// means "valid for the life of the process".
std::uint64_t expiry_after(std::uint64_t now_ms, std::uint64_t seconds);

// The lifetime an answer gives: a non-negative JSON integer, else 3600 s.
std::uint64_t answer_lifetime(const nlohmann::json& answer);

// "en" for the stored interface language "en", else "zh-CN".
std::string accept_language(std::string_view ui_lang);

}  // namespace orvanta::account
