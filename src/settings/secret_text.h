#pragma once
// The text form of a protected secret in settings.json: "dpapi:" followed by the protected
// blob in lower-case hexadecimal, two digits per byte. The prefix is kept on every
// platform so a file reads the same everywhere.
#include <optional>
#include <string>
#include <string_view>

#include "platform/protector.h"

namespace orvanta::settings {

inline constexpr std::string_view SECRET_PREFIX = "dpapi:";

std::string to_hex(const platform::Bytes& bytes);
// Pairs of hexadecimal digits in either case; nothing for an odd count or a non-digit.
std::optional<platform::Bytes> from_hex(std::string_view text);

// "dpapi:" + hex of the protected value; nothing when protection fails.
std::optional<std::string> protect_secret(platform::Protector& protector, std::string_view plain);

enum class SecretDecode { ok, malformed, not_unprotected, not_text };
struct DecodedSecret {
    SecretDecode status;
    std::string plain;  // empty unless ok
};
// Decodes text that starts with the prefix.
DecodedSecret unprotect_secret(platform::Protector& protector, std::string_view text);

}  // namespace orvanta::settings
