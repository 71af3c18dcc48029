#pragma once
// The store keys of the account, in the order a sign-out announces them. The pages'
// OV_ACCOUNT_KEYS is the same list in the same order. Keys 8 to 15 were written by earlier
// versions; this program only removes them.
#include <array>
#include <string_view>

namespace orvanta::account {

inline constexpr std::array<std::string_view, 15> ACCOUNT_KEYS = {
    "ovRefresh",       "ovAccount",      "ovSyncBase",    "ovSyncTimes",    "ovSyncConflicts",
    "ovSyncState",     "ovSyncOn",       "ovDealSyncOn",  "ovDealSyncBase", "ovDealSyncTimes",
    "ovDealSyncState", "ovDealDupes",    "ovDealNotSame", "ovWaSyncBase",   "ovWaDeals",
};

}  // namespace orvanta::account
