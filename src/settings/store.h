#pragma once
// The settings store: the one settings record of the program, a flat JSON object of store
// keys shared by native code and every page. Loaded once at start from settings.json and
// cache.json in the data folder; every change is written to disk before the call returns.
// Secrets are plain text in memory and only ever reach the disk protected.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/protector.h"

namespace orvanta::settings {

// The secret fields, in the order in which they are decoded at load.
inline constexpr std::array<std::string_view, 5> SECRET_KEYS = {
    "apiKey", "deepseekKey", "qwenKey", "notionToken", "ovRefresh"};

// The pages' translation cache: the only key kept in cache.json instead of settings.json.
inline constexpr std::string_view CACHE_KEY = "qzebCache";

inline constexpr std::string_view SETTINGS_FILE = "settings.json";
inline constexpr std::string_view CACHE_FILE = "cache.json";

bool is_secret_key(std::string_view key);

class Store {
public:
    // Reads both files of the folder. Never fails: an unreadable settings.json gives an
    // empty record and an unreadable cache.json no cache; such a file is first copied
    // aside (settings.bad, cache.bad) so the next save cannot wipe what the user had.
    // `files` and `protector` must outlive the store.
    static std::shared_ptr<Store> load(std::filesystem::path folder, platform::Files& files,
                                       platform::Protector& protector);

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // With an object: exactly its keys, each the stored value (a stored null included) or
    // else the default. With anything else: a copy of the whole record, the cache and the
    // secrets in plain text included.
    nlohmann::json get(const nlohmann::json& defaults) const;

    // The stored value when it is a string (an empty one included), else the fallback.
    std::string get_string(std::string_view key, std::string_view fallback) const;
    // The stored value when it is a bool, else the fallback.
    bool get_bool(std::string_view key, bool fallback) const;

    // Stores every member of the patch (null is stored as null) and saves: settings.json
    // when a key other than the cache changed, then cache.json when the cache did. Answers
    // the patch's keys in ascending order; a patch that is not an object stores nothing.
    std::vector<std::string> set(const nlohmann::json& patch);

    // Removes the keys that are present and saves settings.json always, then cache.json
    // when the cache is among the keys.
    void remove(const std::vector<std::string>& keys);

    const std::filesystem::path& folder() const { return folder_; }

private:
    Store(std::filesystem::path folder, platform::Files& files, platform::Protector& protector);

    void load_settings_file();
    void load_cache_file();
    void decode_secrets();
    bool holds_plain_secret() const;

    // Writes the files asked for, settings.json first; the caller holds the lock.
    void persist(bool settings, bool cache);
    // The settings.json record: everything but the cache, secrets protected. A secret that
    // cannot be protected is left out and clears `all_protected`.
    nlohmann::json settings_file_content(bool& all_protected) const;
    void write_atomic(std::string_view file_name, const std::string& bytes) const;

    const std::filesystem::path folder_;
    platform::Files& files_;
    platform::Protector& protector_;

    mutable std::mutex mutex_;
    nlohmann::json map_ = nlohmann::json::object();
    // Protected secrets that could not be unprotected at load (for example while the
    // keyring was locked). Their value reads as empty, but the file keeps the protected
    // text until the user enters the key again, so a later start can still read it.
    std::map<std::string, std::string, std::less<>> unreadable_secrets_;
};

}  // namespace orvanta::settings
