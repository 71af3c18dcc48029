#pragma once
// Data protection for the current user on Linux: AES-256-GCM with a random 256-bit key
// that lives in the user's Secret Service (the login keyring), made on first use. No key
// is ever written beside the data; when no Secret Service answers, protection fails.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/protector.h"

namespace orvanta::platform::linux_backend {

class SecretServiceProtector final : public Protector {
public:
    // `key_name` tells apart the keyring items of separate key sets (tests use their own).
    explicit SecretServiceProtector(std::string key_name = "settings");
    ~SecretServiceProtector() override;

    std::optional<Bytes> protect(std::string_view plain) override;
    std::optional<std::string> unprotect(std::span<const std::uint8_t> blob) override;

    // Deletes this key set's item from the keyring (for tests); true when none is left.
    bool forget_key();

private:
    using Key = std::array<std::uint8_t, 32>;
    // The key from the keyring, made and stored there when there is none yet. Nothing when
    // the keyring cannot be reached: then no key is made, so an existing one is never replaced.
    std::optional<Key> key();

    std::string key_name_;
    std::mutex mutex_;
    std::optional<Key> key_;
};

}  // namespace orvanta::platform::linux_backend
