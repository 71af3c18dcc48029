#include "settings/secret_text.h"

#include "util/unicode.h"

namespace orvanta::settings {
namespace {

std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

}  // namespace

std::string to_hex(const platform::Bytes& bytes) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

std::optional<platform::Bytes> from_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    platform::Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto high = hex_digit(text[i]);
        const auto low = hex_digit(text[i + 1]);
        if (!high || !low) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    }
    return out;
}

std::optional<std::string> protect_secret(platform::Protector& protector, std::string_view plain) {
    const auto blob = protector.protect(plain);
    if (!blob) return std::nullopt;
    return std::string(SECRET_PREFIX) + to_hex(*blob);
}

DecodedSecret unprotect_secret(platform::Protector& protector, std::string_view text) {
    text.remove_prefix(SECRET_PREFIX.size());
    const auto blob = from_hex(text);
    if (!blob || blob->empty()) return {SecretDecode::malformed, {}};
    auto plain = protector.unprotect(*blob);
    if (!plain) return {SecretDecode::not_unprotected, {}};
    if (!util::is_valid_utf8(*plain)) return {SecretDecode::not_text, {}};
    return {SecretDecode::ok, std::move(*plain)};
}

}  // namespace orvanta::settings
