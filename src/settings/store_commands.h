#pragma once
// The store commands of the pages (store_get, store_set, store_remove), the native patch
// call, and the change notice that follows every change: the event store:changed to every
// window, then the native reactions to the four keys the program acts on.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "settings/store.h"
#include "util/result.h"

namespace orvanta::settings {

inline constexpr std::string_view STORE_CHANGED_EVENT = "store:changed";

// The largest change a page may hand to store_set, as JSON text: far above any setting or a
// full translation cache, well below what would hold the store up for long.
inline constexpr std::size_t MAX_PATCH_BYTES = 16u * 1024u * 1024u;

// What store_set and store_remove answer when the change is in memory (and announced) but
// did not reach the disk. The page shows it; the message says what the user can rely on.
inline constexpr std::string_view NOT_SAVED_ERROR =
    "not saved: the settings file could not be written (disk full or no permission); "
    "the change holds until Orvanta quits and is written at the next save that succeeds";
inline constexpr std::string_view NOT_PROTECTED_ERROR =
    "not saved: the keyring is locked or unavailable, so the key cannot be stored protected; "
    "it works until Orvanta quits and the settings file keeps the key it held";
inline constexpr std::string_view TOO_LARGE_ERROR = "store_set: the change is larger than 16 MB and was not stored";

// What a change notice reaches. Each hook may be empty (then that step does nothing); the
// setup fills them once the shell, the tray, the hotkeys and the key hook exist.
struct StoreObserver {
    // Emit store:changed with this payload to every window and native listener.
    std::function<void(const std::string& payload)> emit_changed;
    // Re-register the global hotkeys from the store.
    std::function<void()> hotkeys_changed;
    // Make the start-at-login entry follow the store.
    std::function<void()> autostart_changed;
    // Start or stop the phrase key hook to match the store.
    std::function<void()> phrase_hotkey_changed;
    // Tick or untick the tray's toggle item, and hide the toolbar when `enabled` is false.
    std::function<void(bool enabled)> toolbar_enabled_changed;
    // Where the notice and its reactions run, waiting until they have: the page commands
    // that save off the main thread hand them back to it. Empty: on the caller's thread.
    std::function<void(const std::function<void()>& notice)> deliver;
};

// The notice payload: a compact JSON array of the keys, order and repeats kept.
std::string store_changed_payload(const std::vector<std::string>& keys);

// Emits the notice, then runs the reactions in the order hotkeys, autostart, phraseHotkey,
// toolbarEnabled (each at most once). Reactions read the store again, so they act on the
// value stored now. Call without holding the store lock.
void notify_store_changed(const Store& store, const StoreObserver& observer,
                          const std::vector<std::string>& keys);

// store_get: the store read with `defaults` (null asks for every key).
util::Result<nlohmann::json> store_get(const Store& store, const nlohmann::json& defaults);

// store_set: stores the object and announces its keys; answers null when the change is on
// disk, else NOT_PROTECTED_ERROR (a secret of the patch could not be protected) or
// NOT_SAVED_ERROR, after the notice. A patch that is not an object, that is larger than
// MAX_PATCH_BYTES, or whose values nest deeper than the settings files can be read back, is
// refused before anything is stored.
util::Result<nlohmann::json> store_set(Store& store, const StoreObserver& observer,
                                       const nlohmann::json& patch);

// store_remove: removes the keys and announces them exactly as given; answers null, or
// NOT_SAVED_ERROR when the files could not be written. `keys` must be an array of strings.
util::Result<nlohmann::json> store_remove(Store& store, const StoreObserver& observer,
                                          const nlohmann::json& keys);

// The native road for a change (tray toggle, the toolbar's pause and never acts): an object
// is stored and announced; any other value is dropped without effect or notice.
void apply_patch(Store& store, const StoreObserver& observer, const nlohmann::json& patch);

// Secrets that could not be read at load (the keyring answered late, or was unlocked later)
// are announced once they become readable, so the pages read them again.
void announce_late_secrets(const std::shared_ptr<Store>& store, std::shared_ptr<const StoreObserver> observer);

}  // namespace orvanta::settings
