#pragma once
// The short-term access credential of the signed-in account, kept in memory only and
// shared by every window through `account_access`. The fields are read and written only
// while `lock` is held; the refresh credential it was obtained with tells whether it still
// belongs to the stored account.
#include <cstdint>
#include <optional>
#include <string>

#include "account/fair_lock.h"

namespace orvanta::account {

struct TokenCache {
    FairLock lock;
    std::string refresh;                 // empty when the cache is empty
    std::string access;                  // empty: no cached access credential
    std::optional<std::uint64_t> expiry; // monotonic ms; present exactly when `access` is set

    void clear() {
        refresh.clear();
        access.clear();
        expiry.reset();
    }
};

}  // namespace orvanta::account
