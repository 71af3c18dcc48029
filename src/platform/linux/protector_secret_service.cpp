/*
 * Encrypts and decrypts data with AES-256-GCM under a 32-byte key kept as hex text in the Secret
 * Service. A background thread fetches the key, or makes one if the service has none. While a
 * fetch is running, protect and unprotect return nullopt instead of waiting for it, and the first
 * such call starts it. One mutex guards the key, the state and the queued callbacks; the state
 * goes from idle through fetching to ready or failed. A failed fetch is tried again only by a
 * later call, after retry_after_ or a forget_key.
 */
#include "platform/linux/protector_secret_service.h"

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace orvanta::platform::linux_backend {
namespace {

// Blob layout: format byte, 12-byte nonce, cipher text, 16-byte tag. The format byte is
// authenticated too, so a blob cannot be passed off as another format.
constexpr std::uint8_t blob_format = 1;
// The nonce length GCM takes by default in OpenSSL, so no call sets it; another size would need
// one on both sides.
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;
// 1 + 12 + 16 = 29 bytes: a text of 100 bytes makes a blob of 129, an empty text one of 29.
constexpr std::size_t overhead = 1 + nonce_size + tag_size;

// The attribute list ends at the entry with a null name. Being static, the schema keeps its
// address for the whole process.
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

// unique_ptr does not call its deleter on null, so resetting to a null error after a successful
// call is fine.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// High half first: 0x3F gives 3 and 15, so "3f".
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
    // The length must match exactly: a 32-byte key needs 64 characters.
    if (text.size() != N * 2) return std::nullopt;
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto pair = std::string(text.substr(i * 2, 2));
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        // strtoul stops at the first character that is no hex digit: for "4g" the end is one
        // character in, not two, and the text is refused.
        if (end != pair.c_str() + 2) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return out;
}

template <class T>
struct ObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using Object = std::unique_ptr<T, ObjectUnref<T>>;

// Frees the list and drops its reference to each item, so plain item pointers taken from the list
// are good only while it lives.
struct ItemListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

using Error = std::unique_ptr<GError, ErrorFree>;
using Key = SecretServiceProtector::Key;

// What the Secret Service said about our key.
enum class Found { key, none, cannot };
// Starts as `cannot`, so each `return {}` below means "no answer now". Only an explicit `none`
// lets a new key be made; mixing the two up could leave a second key beside one that blobs still
// need.
struct Lookup {
    Found found = Found::cannot;
    Key key{};
};

// Searching and storing both use these attributes, so a stored key can be found again.
Attributes key_attributes(const std::string& key_name) {
    return Attributes(secret_attributes_build(key_schema(), "key", key_name.c_str(), nullptr));
}

// Our items, in a fixed order (by object path) so two processes pick the same one.
std::vector<SecretItem*> sorted_items(GList* list) {
    std::vector<SecretItem*> items;
    for (GList* l = list; l; l = l->next) items.push_back(static_cast<SecretItem*>(l->data));
    std::sort(items.begin(), items.end(), [](SecretItem* a, SecretItem* b) {
        return std::string_view(g_dbus_proxy_get_object_path(G_DBUS_PROXY(a))) <
               std::string_view(g_dbus_proxy_get_object_path(G_DBUS_PROXY(b)));
    });
    return items;
}

// Searches without unlocking anything, so no prompt is ever shown. Locked items are found
// too: a key in a locked keyring is "cannot now", never "none".
Lookup search_key(SecretService* service, const std::string& key_name) {
    Error error;
    GError* raw = nullptr;
    // Without SECRET_SEARCH_ALL only one match would come back, leaving nothing to sort; without
    // SECRET_SEARCH_LOAD_SECRETS the items would arrive without their values.
    ItemList list(secret_service_search_sync(service, key_schema(), key_attributes(key_name).get(),
                                             static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                             nullptr, &raw));
    error.reset(raw);
    if (error) return {};
    const auto items = sorted_items(list.get());
    if (items.empty()) return {Found::none, {}};
    SecretItem* item = items.front();
    if (secret_item_get_locked(item)) return {};
    Value value(secret_item_get_secret(item));
    if (!value) return {};
    gsize length = 0;
    const gchar* text = secret_value_get(value.get(), &length);
    auto key = from_hex<32>(std::string_view(text, length));
    // A damaged item is not replaced either: someone may still need what it held.
    if (!key) return {};
    Lookup found{Found::key, *key};
    // `found` has its own copy by now; fetch wipes that one after use.
    OPENSSL_cleanse(key->data(), key->size());
    return found;
}

// Stores a new key in the default keyring, only when that keyring exists and is unlocked
// (making or unlocking one would prompt).
bool store_new_key(SecretService* service, const std::string& key_name) {
    GError* raw = nullptr;
    Object<SecretCollection> collection(
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    Error error(raw);
    // A missing default keyring gives null without an error, so both are tested.
    if (error || !collection || secret_collection_get_locked(collection.get())) return false;
    Key fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return false;
    std::string text = to_hex(fresh);
    OPENSSL_cleanse(fresh.data(), fresh.size());
    Value value(secret_value_new(text.c_str(), static_cast<gssize>(text.size()), "text/plain"));
    // The secret value holds its own copy of the text, so ours can be wiped before the item is
    // stored.
    OPENSSL_cleanse(text.data(), text.size());
    raw = nullptr;
    // SECRET_ITEM_CREATE_NONE does not replace an item with the same attributes. If two processes
    // store at once, both items remain and the search picks one by path.
    Object<SecretItem> item(secret_item_create_sync(collection.get(), key_schema(), key_attributes(key_name).get(),
                                                    "Orvanta settings protection key", value.get(),
                                                    SECRET_ITEM_CREATE_NONE, nullptr, &raw));
    error.reset(raw);
    return !error && item;
}

Lookup fetch_key(const std::string& key_name) {
    GError* raw = nullptr;
    Object<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    Error error(raw);
    if (error || !service) return {};
    Lookup lookup = search_key(service.get(), key_name);
    if (lookup.found != Found::none) return lookup;
    // The service answered that there is no key yet: make one, then read back what the
    // keyring holds now, in case another process stored one meanwhile.
    if (!store_new_key(service.get(), key_name)) return {};
    lookup = search_key(service.get(), key_name);
    return lookup.found == Found::key ? lookup : Lookup{};
}

}  // namespace

SecretServiceProtector::SecretServiceProtector(std::string key_name, std::chrono::seconds retry_after)
    : key_name_(std::move(key_name)), retry_after_(retry_after) {}

// The thread uses the members, so it is joined before anything goes; this can wait for a keyring
// call that is still running. The key is wiped only after that, when no fetch can set it any more.
SecretServiceProtector::~SecretServiceProtector() {
    if (fetcher_.joinable()) fetcher_.join();
    if (key_) OPENSSL_cleanse(key_->data(), key_->size());
}

// The lock argument shows that the caller holds mutex_. Callers come here only from idle or
// failed, never while fetching. The join is needed because assigning to a std::thread that is
// still joinable ends the program.
void SecretServiceProtector::start_fetch_locked(std::unique_lock<std::mutex>&) {
    // The thread of an earlier, finished fetch has nothing left to do.
    if (fetcher_.joinable()) fetcher_.join();
    state_ = State::fetching;
    fetcher_ = std::thread([this] { fetch(); });
}

void SecretServiceProtector::fetch() {
    // Asked without the lock, as the keyring may take long and key_now must be able to answer
    // meanwhile.
    Lookup lookup = fetch_key(key_name_);
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(mutex_);
        if (lookup.found == Found::key) {
            key_ = lookup.key;
            state_ = State::ready;
            // Taken out under the lock but called after it is released, so a callback may use
            // protect or when_ready itself. After a failure the callbacks stay queued for a later
            // fetch that succeeds.
            callbacks.swap(on_ready_);
        } else {
            state_ = State::failed;
            failed_at_ = std::chrono::steady_clock::now();
        }
    }
    OPENSSL_cleanse(lookup.key.data(), lookup.key.size());
    answered_.notify_all();
    for (auto& callback : callbacks) callback();
}

std::optional<SecretServiceProtector::Key> SecretServiceProtector::key_now() {
    std::unique_lock lock(mutex_);
    if (state_ == State::ready) return key_;
    // With retry_after_ at 60 seconds and a failure at second 100, a call at 130 just returns
    // nullopt and a call at 160 starts a new fetch. The call that starts a fetch returns nullopt
    // too.
    const bool retry = state_ == State::failed && std::chrono::steady_clock::now() - failed_at_ >= retry_after_;
    if (state_ == State::idle || retry) start_fetch_locked(lock);
    return std::nullopt;
}

bool SecretServiceProtector::wait_until_ready(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const bool retry = state_ == State::failed && std::chrono::steady_clock::now() - failed_at_ >= retry_after_;
    if (state_ == State::idle || retry) start_fetch_locked(lock);
    // Waiting releases the mutex, which fetch needs to store its result. A failure ends the wait
    // early, and one too recent to retry returns false at once, without using up the limit.
    answered_.wait_for(lock, limit, [this] { return state_ == State::ready || state_ == State::failed; });
    return state_ == State::ready;
}

// Starts no fetch of its own: the callback waits until key_now or wait_until_ready has brought the
// key. It runs on the fetching thread, or at once on the caller's when the key is there, in both
// cases without the lock.
void SecretServiceProtector::when_ready(std::function<void()> callback) {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::ready) {
            on_ready_.push_back(std::move(callback));
            return;
        }
    }
    callback();
}

bool SecretServiceProtector::forget_key() {
    std::unique_lock lock(mutex_);
    if (fetcher_.joinable()) {
        // A fetch still running would put the key back after it was forgotten, so its result is
        // awaited first.
        answered_.wait(lock, [this] { return state_ != State::fetching; });
    }
    if (key_) OPENSSL_cleanse(key_->data(), key_->size());
    key_.reset();
    // From idle the next use fetches again and makes a new key if none is left. Blobs made with
    // the old key then fail the tag check.
    state_ = State::idle;
    GError* raw_error = nullptr;
    secret_password_clear_sync(key_schema(), nullptr, &raw_error, "key", key_name_.c_str(), nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    // Judged by the error alone, so having no stored key to remove counts as success.
    return !error;
}

// Returns nullopt both when the key is not there yet and when encryption fails. For a text of 5
// bytes the blob has 34: the nonce starts at 1, the cipher text at 13 and the tag at 18.
std::optional<Bytes> SecretServiceProtector::protect(std::string_view plain) {
    const auto k = key_now();
    if (!k) return std::nullopt;
    Bytes blob(overhead + plain.size());
    blob[0] = blob_format;
    std::uint8_t* nonce = blob.data() + 1;
    std::uint8_t* cipher = nonce + nonce_size;
    std::uint8_t* tag = cipher + plain.size();
    // A new nonce for each blob: GCM loses its protection when one is used twice with the same
    // key.
    if (RAND_bytes(nonce, static_cast<int>(nonce_size)) != 1) return std::nullopt;

    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k->data(), nonce) != 1) {
        return std::nullopt;
    }
    // With no output buffer the byte is authenticated but not encrypted. unprotect must feed it
    // the same way, before the cipher text, or the tags differ.
    if (EVP_EncryptUpdate(ctx.get(), nullptr, &length, blob.data(), 1) != 1) return std::nullopt;
    if (!plain.empty() &&
        EVP_EncryptUpdate(ctx.get(), cipher, &length, reinterpret_cast<const std::uint8_t*>(plain.data()),
                          static_cast<int>(plain.size())) != 1) {
        return std::nullopt;
    }
    // GCM pads nothing, so this writes no bytes at the pointer, where the tag begins. It completes
    // the tag, which can be read only afterwards.
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + plain.size(), &length) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_size), tag) != 1) {
        return std::nullopt;
    }
    return blob;
}

std::optional<std::string> SecretServiceProtector::unprotect(std::span<const std::uint8_t> blob) {
    // The size is tested first, so blob[0] exists and the subtraction below cannot wrap: 29 bytes
    // leave a cipher size of 0, and 28 are refused.
    if (blob.size() < overhead || blob[0] != blob_format) return std::nullopt;
    const auto k = key_now();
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
    // The expected tag has to be set before the final call, which compares it. The cast is there
    // because the control call takes a non-const pointer, though it only reads the tag.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_size),
                            const_cast<std::uint8_t*>(tag)) != 1) {
        return std::nullopt;
    }
    // The tag check: a damaged blob or one made with another key fails here.
    if (EVP_DecryptFinal_ex(ctx.get(), out + cipher_size, &length) != 1) {
        // The text was decrypted before the tag was checked, so on a mismatch it is wiped and
        // never reaches the caller.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace orvanta::platform::linux_backend
