#pragma once
// Data protection for the current user: turns a secret into a blob that only this user on
// this machine can turn back. The store keeps API keys and the account credential on disk
// only in this form.
//
// Neither call ever waits for the user or for a slow key service: both answer at once, and
// fail while the key is not at hand (still being fetched, or the service is locked or gone).
// A failure means "cannot now", never "there is no key": nothing is ever made anew over a key
// that merely could not be read.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::platform {

using Bytes = std::vector<std::uint8_t>;

class Protector {
public:
    virtual ~Protector() = default;

    // The protected blob of the bytes; nothing when protection is not available now.
    virtual std::optional<Bytes> protect(std::string_view plain) = 0;

    // The bytes that were protected; nothing when the blob is damaged, belongs to another
    // user or key, or protection is not available now.
    virtual std::optional<std::string> unprotect(std::span<const std::uint8_t> blob) = 0;

    // Starts fetching the key when that has not begun and waits at most `limit` for the
    // answer. True when protection works now.
    virtual bool wait_until_ready(std::chrono::milliseconds limit) = 0;

    // `callback` runs once as soon as protection works: at once on the calling thread when it
    // already does, else on the protector's own thread when the key arrives (the fetch
    // answered late, or a later retry found it).
    virtual void when_ready(std::function<void()> callback) = 0;
};

}  // namespace orvanta::platform
