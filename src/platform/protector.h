#pragma once
// Data protection for the current user: turns a secret into a blob that only this user on
// this machine can turn back. The store keeps API keys and the account credential on disk
// only in this form.
#include <cstdint>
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

    // The protected blob of the bytes; nothing when protection is not available.
    virtual std::optional<Bytes> protect(std::string_view plain) = 0;

    // The bytes that were protected; nothing when the blob is damaged, belongs to another
    // user or key, or protection is not available.
    virtual std::optional<std::string> unprotect(std::span<const std::uint8_t> blob) = 0;
};

}  // namespace orvanta::platform
