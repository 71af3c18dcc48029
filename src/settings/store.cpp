#include "settings/store.h"

#include <algorithm>

#include "settings/secret_text.h"
#include "util/json_reader.h"
#include "util/json_writer.h"

namespace orvanta::settings {
namespace {

using nlohmann::json;

// Where a file that could not be read is kept before the next save replaces it.
std::filesystem::path aside_path(const std::filesystem::path& file) {
    std::filesystem::path aside = file;
    aside.replace_extension("bad");
    return aside;
}

bool is_plain_secret(const json& value) {
    return value.is_string() && !value.get_ref<const std::string&>().empty() &&
           !value.get_ref<const std::string&>().starts_with(SECRET_PREFIX);
}

}  // namespace

bool is_secret_key(std::string_view key) {
    return std::find(SECRET_KEYS.begin(), SECRET_KEYS.end(), key) != SECRET_KEYS.end();
}

Store::Store(std::filesystem::path folder, platform::Files& files, platform::Protector& protector)
    : folder_(std::move(folder)), files_(files), protector_(protector) {}

std::shared_ptr<Store> Store::load(std::filesystem::path folder, platform::Files& files,
                                   platform::Protector& protector) {
    std::shared_ptr<Store> store(new Store(std::move(folder), files, protector));
    store->load_settings_file();
    const bool plain_secret = store->holds_plain_secret();
    store->decode_secrets();
    store->load_cache_file();
    if (plain_secret) {
        // A key typed into the file by hand is protected at once rather than left in the
        // clear until some later change. Only when every secret can be protected: else
        // the rewrite would drop the key from the file.
        std::lock_guard lock(store->mutex_);
        bool all_protected = true;
        const json content = store->settings_file_content(all_protected);
        if (all_protected) store->write_atomic(SETTINGS_FILE, util::write_json_pretty(content));
    }
    return store;
}

void Store::load_settings_file() {
    const auto path = folder_ / SETTINGS_FILE;
    const auto text = files_.read_file(path);
    if (!text) return;
    auto value = util::parse_json_text(*text);
    if (value && value->is_object()) {
        // A cache found here (from an older file) stays until cache.json replaces it; it is
        // never written back to settings.json.
        map_ = std::move(*value);
        return;
    }
    if (!text->empty()) files_.copy_file(path, aside_path(path));
}

void Store::load_cache_file() {
    const auto path = folder_ / CACHE_FILE;
    const auto text = files_.read_file(path);
    if (!text) return;
    auto value = util::parse_json_text(*text);
    if (value) {
        map_[std::string(CACHE_KEY)] = std::move(*value);
        return;
    }
    if (!text->empty()) files_.copy_file(path, aside_path(path));
}

bool Store::holds_plain_secret() const {
    return std::any_of(SECRET_KEYS.begin(), SECRET_KEYS.end(), [&](std::string_view key) {
        const auto it = map_.find(key);
        return it != map_.end() && is_plain_secret(*it);
    });
}

void Store::decode_secrets() {
    for (const std::string_view key : SECRET_KEYS) {
        const auto it = map_.find(key);
        if (it == map_.end() || !it->is_string()) continue;
        const std::string text = it->get<std::string>();
        if (!text.starts_with(SECRET_PREFIX)) continue;
        DecodedSecret decoded = unprotect_secret(protector_, text);
        if (decoded.status == SecretDecode::not_unprotected) {
            unreadable_secrets_.emplace(std::string(key), text);
        }
        *it = std::move(decoded.plain);
    }
}

json Store::get(const json& defaults) const {
    std::lock_guard lock(mutex_);
    if (!defaults.is_object()) return map_;
    json result = json::object();
    for (const auto& [key, fallback] : defaults.get_ref<const json::object_t&>()) {
        const auto it = map_.find(key);
        result[key] = it != map_.end() ? *it : fallback;
    }
    return result;
}

std::string Store::get_string(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    const auto it = map_.find(key);
    if (it != map_.end() && it->is_string()) return it->get<std::string>();
    return std::string(fallback);
}

bool Store::get_bool(std::string_view key, bool fallback) const {
    std::lock_guard lock(mutex_);
    const auto it = map_.find(key);
    if (it != map_.end() && it->is_boolean()) return it->get<bool>();
    return fallback;
}

std::vector<std::string> Store::set(const json& patch) {
    std::vector<std::string> keys;
    if (!patch.is_object()) return keys;
    bool settings = false;
    bool cache = false;
    for (const auto& [key, value] : patch.get_ref<const json::object_t&>()) {
        keys.push_back(key);
        if (key == CACHE_KEY) {
            cache = true;
        } else {
            settings = true;
        }
    }
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : patch.get_ref<const json::object_t&>()) {
        map_[key] = value;
        unreadable_secrets_.erase(key);
    }
    persist(settings, cache);
    return keys;
}

void Store::remove(const std::vector<std::string>& keys) {
    const bool cache = std::find(keys.begin(), keys.end(), CACHE_KEY) != keys.end();
    std::lock_guard lock(mutex_);
    for (const auto& key : keys) {
        map_.erase(key);
        unreadable_secrets_.erase(key);
    }
    persist(true, cache);
}

json Store::settings_file_content(bool& all_protected) const {
    all_protected = true;
    json content = json::object();
    for (const auto& [key, value] : map_.get_ref<const json::object_t&>()) {
        if (key == CACHE_KEY) continue;
        if (!is_secret_key(key) || !value.is_string()) {
            content[key] = value;
            continue;
        }
        const auto& plain = value.get_ref<const std::string&>();
        if (plain.empty()) {
            const auto kept = unreadable_secrets_.find(key);
            content[key] = kept != unreadable_secrets_.end() ? kept->second : plain;
            continue;
        }
        if (auto text = protect_secret(protector_, plain)) {
            content[key] = std::move(*text);
        } else {
            all_protected = false;  // never written in the clear: left out of the file
        }
    }
    return content;
}

void Store::persist(bool settings, bool cache) {
    if (settings) {
        bool all_protected = true;
        const json content = settings_file_content(all_protected);
        write_atomic(SETTINGS_FILE, util::write_json_pretty(content));
    }
    if (cache) {
        const auto it = map_.find(CACHE_KEY);
        write_atomic(CACHE_FILE, util::write_json_compact(it != map_.end() ? *it : json::object()));
    }
}

void Store::write_atomic(std::string_view file_name, const std::string& bytes) const {
    // A failed write leaves the old file; the map stays the truth and the next save retries.
    files_.replace_file(folder_ / file_name, bytes);
}

}  // namespace orvanta::settings
