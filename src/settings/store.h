#pragma once
// The settings store: the one settings record of the program, a flat JSON object of store
// keys shared by native code and every page. Loaded once at start from settings.json and
// cache.json in the data folder; every change is written to disk before the call returns.
// Secrets are plain text in memory and only ever reach the disk protected.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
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

// How long the load waits for the key of the protected secrets before the program starts
// without them (they are picked up when the key arrives, see Store::take_late_secrets).
inline constexpr std::chrono::milliseconds KEY_WAIT_AT_LOAD{1500};

// What one change reached on disk.
struct SaveReport {
    bool settings_written = true;  // false: settings.json was due and could not be replaced
    bool cache_written = true;     // false: cache.json was due and could not be replaced
    // Secrets that could not be protected: the file kept what it held for them.
    std::vector<std::string> unprotected;

    bool written() const { return settings_written && cache_written; }
};

// How long a change that sets a secret waits for the protection key when it is still being
// fetched (off the main thread: the pages' store commands and the credential refresh).
inline constexpr std::chrono::milliseconds KEY_WAIT_AT_SAVE{5000};

class Store : public std::enable_shared_from_this<Store> {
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
    // The record in memory stays the truth when a write fails: the file is written again
    // at the next save, whatever that save changes. `report` says what reached the disk.
    std::vector<std::string> set(const nlohmann::json& patch, SaveReport* report = nullptr);

    // Removes the keys that are present and saves settings.json always, then cache.json
    // when the cache is among the keys.
    void remove(const std::vector<std::string>& keys, SaveReport* report = nullptr);

    // Once the protection key has arrived after the load: the protected secrets that could
    // not be read at load become readable, and secrets that could not be protected since
    // are written. Answers the keys whose value changed (nothing has changed for a key the
    // user set or removed meanwhile).
    std::vector<std::string> take_late_secrets();

    // Calls `changed` with the keys of take_late_secrets once the protection key arrives,
    // when that changed anything (on the protector's thread). Nothing after the store is gone.
    void when_key_arrives(std::function<void(const std::vector<std::string>& keys)> changed);

    const std::filesystem::path& folder() const { return folder_; }

    // True when this load found settings.json unreadable for the first time (its content
    // was not the copy already in settings.bad): the user is told once.
    bool settings_newly_unreadable() const { return settings_newly_unreadable_; }

private:
    Store(std::filesystem::path folder, platform::Files& files, platform::Protector& protector);

    void load_settings_file();
    void load_cache_file();
    void decode_secrets();
    bool holds_plain_secret() const;

    // The bytes of the files a save writes, made under the map lock.
    struct PendingSave {
        std::optional<std::string> settings;
        std::optional<std::string> cache;
        std::map<std::string, std::string, std::less<>> secrets_in_file;
        std::vector<std::string> unprotected;
    };
    // Takes what is due (asked for, or left over from a failed write) from the map; the
    // caller holds both locks.
    PendingSave prepare_save(bool settings, bool cache);
    // Writes it, settings.json first, and records what reached the disk; the caller holds
    // the save lock only, so readers never wait for the disk.
    SaveReport write_save(PendingSave save);
    // The settings.json record: everything but the cache, secrets protected. A secret that
    // cannot be protected keeps the text the file held for it (or is left out when the file
    // held none) and is listed in `unprotected`.
    nlohmann::json settings_file_content(std::map<std::string, std::string, std::less<>>& secrets_in_file,
                                         std::vector<std::string>& unprotected) const;
    bool write_atomic(std::string_view file_name, const std::string& bytes) const;

    const std::filesystem::path folder_;
    platform::Files& files_;
    platform::Protector& protector_;

    // Taken first by every save, so saves never interleave and the files follow the order
    // of the changes; the map lock below is held only while the map is read or changed.
    std::mutex save_mutex_;
    mutable std::mutex mutex_;
    nlohmann::json map_ = nlohmann::json::object();
    // What settings.json holds for each secret (protected text, or a key typed into the file
    // by hand): kept when the value in memory cannot be protected, so no save loses a key.
    std::map<std::string, std::string, std::less<>> secrets_in_file_;
    // Protected secrets that could not be unprotected at load (for example while the
    // keyring was locked). Their value reads as empty, but the file keeps the protected
    // text until the user enters the key again, so a later start can still read it.
    std::set<std::string, std::less<>> unreadable_secrets_;
    // Secrets whose value in memory is not in the file yet because it could not be protected.
    std::set<std::string, std::less<>> unsaved_secrets_;
    // A write that failed: that file is written again at the next save.
    bool settings_due_ = false;
    bool cache_due_ = false;
    bool settings_newly_unreadable_ = false;
};

// What the user is told when settings.json could not be read at start.
inline constexpr std::string_view UNREADABLE_SETTINGS_TITLE = "Orvanta";
inline constexpr std::string_view UNREADABLE_SETTINGS_BODY =
    "设置文件 settings.json 无法读取，已按默认设置启动。原文件已另存为同一文件夹中的 settings.bad。";

}  // namespace orvanta::settings
