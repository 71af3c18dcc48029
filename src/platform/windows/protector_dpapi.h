#pragma once
// The data protection of the current user's Windows logon (DPAPI): CryptProtectData with
// the description "Orvanta", no extra entropy, never a prompt.
#include "platform/protector.h"

namespace orvanta::platform::windows_backend {

// The description stored in every blob.
inline constexpr wchar_t protector_description[] = L"Orvanta";

class DpapiProtector final : public Protector {
public:
    std::optional<Bytes> protect(std::string_view plain) override;
    // The description inside the blob is not asked for: any blob of this user unprotects.
    std::optional<std::string> unprotect(std::span<const std::uint8_t> blob) override;

    // The logon's key is always at hand: nothing is fetched, nothing is waited for.
    bool wait_until_ready(std::chrono::milliseconds) override { return true; }
    void when_ready(std::function<void()> callback) override { callback(); }
};

}  // namespace orvanta::platform::windows_backend
