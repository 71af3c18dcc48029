#include "platform/linux/protector_secret_service.h"

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace orvanta::platform::linux_backend {
namespace {

// Blob layout: format byte, 12-byte nonce, cipher text, 16-byte tag. The format byte is
// authenticated too, so a blob cannot be passed off as another format.
constexpr std::uint8_t blob_format = 1;
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;
constexpr std::size_t overhead = 1 + nonce_size + tag_size;

const SecretSchema* key_schema() {
    static const SecretSchema schema = {
        "io.orvanta.desktop.DataProtection",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    return &schema;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct SecretTextFree {
    void operator()(gchar* text) const { secret_password_free(text); }
};
using SecretText = std::unique_ptr<gchar, SecretTextFree>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

std::string to_hex(std::span<const std::uint8_t> bytes) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> from_hex(std::string_view text) {
    if (text.size() != N * 2) return std::nullopt;
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto pair = std::string(text.substr(i * 2, 2));
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return out;
}

// Looks the key up: nothing on a keyring error; an empty text when there is no key yet.
std::optional<std::string> lookup_key_text(const std::string& key_name) {
    GError* raw_error = nullptr;
    SecretText text(secret_password_lookup_sync(key_schema(), nullptr, &raw_error, "key",
                                                key_name.c_str(), nullptr));
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    if (error) return std::nullopt;
    if (!text) return std::string();
    std::string result(text.get());
    OPENSSL_cleanse(text.get(), result.size());
    return result;
}

bool store_key_text(const std::string& key_name, const std::string& text) {
    GError* raw_error = nullptr;
    const gboolean stored = secret_password_store_sync(
        key_schema(), SECRET_COLLECTION_DEFAULT, "Orvanta settings protection key", text.c_str(),
        nullptr, &raw_error, "key", key_name.c_str(), nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    return stored && !error;
}

}  // namespace

SecretServiceProtector::SecretServiceProtector(std::string key_name) : key_name_(std::move(key_name)) {}

SecretServiceProtector::~SecretServiceProtector() {
    if (key_) OPENSSL_cleanse(key_->data(), key_->size());
}

std::optional<SecretServiceProtector::Key> SecretServiceProtector::key() {
    std::lock_guard lock(mutex_);
    if (key_) return key_;
    auto text = lookup_key_text(key_name_);
    if (!text) return std::nullopt;
    if (text->empty()) {
        Key fresh{};
        if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return std::nullopt;
        if (!store_key_text(key_name_, to_hex(fresh))) return std::nullopt;
        // Read back what the keyring holds now, in case another process stored one meanwhile.
        text = lookup_key_text(key_name_);
        OPENSSL_cleanse(fresh.data(), fresh.size());
        if (!text || text->empty()) return std::nullopt;
    }
    key_ = from_hex<32>(*text);
    OPENSSL_cleanse(text->data(), text->size());
    return key_;
}

bool SecretServiceProtector::forget_key() {
    std::lock_guard lock(mutex_);
    if (key_) OPENSSL_cleanse(key_->data(), key_->size());
    key_.reset();
    GError* raw_error = nullptr;
    secret_password_clear_sync(key_schema(), nullptr, &raw_error, "key", key_name_.c_str(), nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    return !error;
}

std::optional<Bytes> SecretServiceProtector::protect(std::string_view plain) {
    const auto k = key();
    if (!k) return std::nullopt;
    Bytes blob(overhead + plain.size());
    blob[0] = blob_format;
    std::uint8_t* nonce = blob.data() + 1;
    std::uint8_t* cipher = nonce + nonce_size;
    std::uint8_t* tag = cipher + plain.size();
    if (RAND_bytes(nonce, static_cast<int>(nonce_size)) != 1) return std::nullopt;

    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k->data(), nonce) != 1) {
        return std::nullopt;
    }
    if (EVP_EncryptUpdate(ctx.get(), nullptr, &length, blob.data(), 1) != 1) return std::nullopt;
    if (!plain.empty() &&
        EVP_EncryptUpdate(ctx.get(), cipher, &length, reinterpret_cast<const std::uint8_t*>(plain.data()),
                          static_cast<int>(plain.size())) != 1) {
        return std::nullopt;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + plain.size(), &length) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_size), tag) != 1) {
        return std::nullopt;
    }
    return blob;
}

std::optional<std::string> SecretServiceProtector::unprotect(std::span<const std::uint8_t> blob) {
    if (blob.size() < overhead || blob[0] != blob_format) return std::nullopt;
    const auto k = key();
    if (!k) return std::nullopt;
    const std::uint8_t* nonce = blob.data() + 1;
    const std::uint8_t* cipher = nonce + nonce_size;
    const std::size_t cipher_size = blob.size() - overhead;
    const std::uint8_t* tag = cipher + cipher_size;

    std::string plain(cipher_size, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(plain.data());
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k->data(), nonce) != 1) {
        return std::nullopt;
    }
    if (EVP_DecryptUpdate(ctx.get(), nullptr, &length, blob.data(), 1) != 1) return std::nullopt;
    if (cipher_size > 0 &&
        EVP_DecryptUpdate(ctx.get(), out, &length, cipher, static_cast<int>(cipher_size)) != 1) {
        return std::nullopt;
    }
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_size),
                            const_cast<std::uint8_t*>(tag)) != 1) {
        return std::nullopt;
    }
    // The tag check: a damaged blob or one made with another key fails here.
    if (EVP_DecryptFinal_ex(ctx.get(), out + cipher_size, &length) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace orvanta::platform::linux_backend
