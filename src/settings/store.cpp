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
    // The key is fetched in any case, so it is at hand when the user first enters one; the
    // start waits for it only a moment, and only when the file holds secrets.
    const bool needs_key = plain_secret || std::any_of(SECRET_KEYS.begin(), SECRET_KEYS.end(), [&](std::string_view key) {
        const auto it = store->map_.find(key);
        return it != store->map_.end() && it->is_string() && it->get_ref<const std::string&>().starts_with(SECRET_PREFIX);
    });
    protector.wait_until_ready(needs_key ? KEY_WAIT_AT_LOAD : std::chrono::milliseconds(0));
    store->decode_secrets();
    store->load_cache_file();
    if (plain_secret) {
        // A key typed into the file by hand is protected at once rather than left in the
        // clear until some later change. Only when every secret can be protected: else
        // nothing would be gained by the rewrite.
        std::lock_guard save_lock(store->save_mutex_);
        std::unique_lock lock(store->mutex_);
        PendingSave save = store->prepare_save(true, false);
        lock.unlock();
        if (save.unprotected.empty()) store->write_save(std::move(save));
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
    if (text->empty()) return;
    const auto aside = aside_path(path);
    if (files_.read_file(aside) == text) return;  // kept and told at an earlier start
    files_.copy_file(path, aside);
    settings_newly_unreadable_ = true;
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
        if (text.empty()) continue;
        if (!text.starts_with(SECRET_PREFIX)) {
            secrets_in_file_.emplace(std::string(key), text);  // typed into the file by hand
            continue;
        }
        DecodedSecret decoded = unprotect_secret(protector_, text);
        if (decoded.status == SecretDecode::ok || decoded.status == SecretDecode::not_unprotected) {
            secrets_in_file_.emplace(std::string(key), text);
        }
        if (decoded.status == SecretDecode::not_unprotected) unreadable_secrets_.emplace(key);
        *it = std::move(decoded.plain);
    }
}

std::vector<std::string> Store::take_late_secrets() {
    std::vector<std::string> changed;
    std::lock_guard save_lock(save_mutex_);
    std::unique_lock lock(mutex_);
    for (auto it = unreadable_secrets_.begin(); it != unreadable_secrets_.end();) {
        const auto text = secrets_in_file_.find(*it);
        DecodedSecret decoded = text == secrets_in_file_.end() ? DecodedSecret{SecretDecode::malformed, {}}
                                                               : unprotect_secret(protector_, text->second);
        if (decoded.status == SecretDecode::not_unprotected) {
            ++it;
            continue;
        }
        map_[*it] = std::move(decoded.plain);
        changed.push_back(*it);
        it = unreadable_secrets_.erase(it);
    }
    if (unsaved_secrets_.empty() && !settings_due_) return changed;
    // Keys entered while the key was not at hand can be protected now.
    PendingSave save = prepare_save(true, false);
    lock.unlock();
    write_save(std::move(save));
    return changed;
}

void Store::when_key_arrives(std::function<void(const std::vector<std::string>& keys)> changed) {
    std::weak_ptr<Store> weak = weak_from_this();
    protector_.when_ready([weak, changed = std::move(changed)] {
        if (auto store = weak.lock()) {
            const auto keys = store->take_late_secrets();
            if (!keys.empty() && changed) changed(keys);
        }
    });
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

namespace {

bool sets_a_secret(const json& patch) {
    for (const auto& [key, value] : patch.get_ref<const json::object_t&>()) {
        if (is_secret_key(key) && value.is_string() && !value.get_ref<const std::string&>().empty()) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> Store::set(const json& patch, SaveReport* report) {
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
    // A key the user enters is protected with the key being fetched, when that is still
    // under way; no lock is held while waiting.
    if (sets_a_secret(patch)) protector_.wait_until_ready(KEY_WAIT_AT_SAVE);
    std::lock_guard save_lock(save_mutex_);
    std::unique_lock lock(mutex_);
    for (const auto& [key, value] : patch.get_ref<const json::object_t&>()) {
        map_[key] = value;
        unreadable_secrets_.erase(key);
        unsaved_secrets_.erase(key);
    }
    PendingSave save = prepare_save(settings, cache);
    lock.unlock();
    SaveReport written = write_save(std::move(save));
    if (report) *report = std::move(written);
    return keys;
}

void Store::remove(const std::vector<std::string>& keys, SaveReport* report) {
    const bool cache = std::find(keys.begin(), keys.end(), CACHE_KEY) != keys.end();
    std::lock_guard save_lock(save_mutex_);
    std::unique_lock lock(mutex_);
    for (const auto& key : keys) {
        map_.erase(key);
        unreadable_secrets_.erase(key);
        unsaved_secrets_.erase(key);
    }
    PendingSave save = prepare_save(true, cache);
    lock.unlock();
    SaveReport written = write_save(std::move(save));
    if (report) *report = std::move(written);
}

json Store::settings_file_content(std::map<std::string, std::string, std::less<>>& secrets_in_file,
                                  std::vector<std::string>& unprotected) const {
    json content = json::object();
    for (const auto& [key, value] : map_.get_ref<const json::object_t&>()) {
        if (key == CACHE_KEY) continue;
        if (!is_secret_key(key) || !value.is_string()) {
            content[key] = value;
            continue;
        }
        const auto& plain = value.get_ref<const std::string&>();
        const auto held = secrets_in_file_.find(key);
        std::optional<std::string> text;
        if (unreadable_secrets_.contains(key)) {
            text = held != secrets_in_file_.end() ? std::optional(held->second) : std::nullopt;
        } else if (plain.empty()) {
            content[key] = plain;
            continue;
        } else if (auto fresh = protect_secret(protector_, plain)) {
            text = std::move(fresh);
        } else {
            // Never written in the clear: the file keeps what it held for this key.
            unprotected.push_back(key);
            if (held != secrets_in_file_.end()) text = held->second;
        }
        if (!text) continue;
        secrets_in_file[key] = *text;
        content[key] = std::move(*text);
    }
    return content;
}

Store::PendingSave Store::prepare_save(bool settings, bool cache) {
    PendingSave save;
    if (settings || settings_due_) {
        const json content = settings_file_content(save.secrets_in_file, save.unprotected);
        save.settings = util::write_json_pretty(content);
    }
    if (cache || cache_due_) {
        const auto it = map_.find(CACHE_KEY);
        save.cache = util::write_json_compact(it != map_.end() ? *it : json::object());
    }
    return save;
}

SaveReport Store::write_save(PendingSave save) {
    SaveReport report;
    if (save.settings) {
        report.settings_written = write_atomic(SETTINGS_FILE, *save.settings);
        std::lock_guard lock(mutex_);
        settings_due_ = !report.settings_written;
        if (report.settings_written) {
            secrets_in_file_ = std::move(save.secrets_in_file);
            unsaved_secrets_.clear();
            unsaved_secrets_.insert(save.unprotected.begin(), save.unprotected.end());
        }
    }
    if (save.cache) {
        report.cache_written = write_atomic(CACHE_FILE, *save.cache);
        std::lock_guard lock(mutex_);
        cache_due_ = !report.cache_written;
    }
    report.unprotected = std::move(save.unprotected);
    return report;
}

bool Store::write_atomic(std::string_view file_name, const std::string& bytes) const {
    // A failed write leaves the old file; the map stays the truth and the next save retries.
    return files_.replace_file(folder_ / file_name, bytes);
}

}  // namespace orvanta::settings
