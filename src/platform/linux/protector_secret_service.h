#pragma once
// Data protection for the current user on Linux: AES-256-GCM with a random 256-bit key
// that lives in the user's Secret Service (the login keyring), made on first use. No key
// is ever written beside the data; when no Secret Service answers, protection fails.
//
// The key is fetched once, on a thread of its own, and never with a prompt: a locked
// keyring, a failed call or a missing default keyring is "cannot protect now". A new key is
// made only when the Secret Service answered that none exists, so an existing key is never
// replaced. A failed fetch is remembered; it is tried again in the background at most once
// a minute, when protection is asked for.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/protector.h"

namespace orvanta::platform::linux_backend {

class SecretServiceProtector final : public Protector {
public:
    // `key_name` tells apart the keyring items of separate key sets (tests use their own).
    explicit SecretServiceProtector(std::string key_name = "settings",
                                    std::chrono::seconds retry_after = std::chrono::seconds(60));
    ~SecretServiceProtector() override;

    std::optional<Bytes> protect(std::string_view plain) override;
    std::optional<std::string> unprotect(std::span<const std::uint8_t> blob) override;
    bool wait_until_ready(std::chrono::milliseconds limit) override;
    void when_ready(std::function<void()> callback) override;

    // Deletes this key set's item from the keyring (for tests); true when none is left.
    bool forget_key();

    using Key = std::array<std::uint8_t, 32>;

private:
    enum class State { idle, fetching, ready, failed };

    // The key when it is at hand; otherwise starts a fetch when none runs and the last
    // failure is old enough, and answers nothing at once.
    std::optional<Key> key_now();
    void start_fetch_locked(std::unique_lock<std::mutex>& lock);
    void fetch();

    const std::string key_name_;
    const std::chrono::seconds retry_after_;
    std::mutex mutex_;
    std::condition_variable answered_;
    State state_ = State::idle;
    std::chrono::steady_clock::time_point failed_at_{};
    std::optional<Key> key_;
    std::vector<std::function<void()>> on_ready_;
    std::thread fetcher_;
};

}  // namespace orvanta::platform::linux_backend
