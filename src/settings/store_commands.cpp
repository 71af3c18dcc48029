/*
 * A change from a page is checked, applied to the store, announced, and only then answered from
 * the save report, so a refused request leaves no trace while a failed save is still announced. A
 * native change takes the same road but gives its caller no answer. The notice can be handed to
 * another thread first, and its reactions depend on the store being updated before it runs.
 * Secrets that become readable late enter at the notice step, with no change request behind them.
 */
#include "settings/store_commands.h"

#include <algorithm>

#include "util/json_reader.h"
#include "util/json_writer.h"

namespace orvanta::settings {
namespace {

using nlohmann::json;

bool contains(const std::vector<std::string>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void run(const std::function<void()>& hook) {
    // Calling an empty std::function throws std::bad_function_call, so an unset hook is skipped
    // here.
    if (hook) hook();
}

// A value stored under a key of settings.json sits one level below the file's object; the
// cache is the whole of cache.json. Deeper values would make the file unreadable at the
// next start, and every setting with it.
bool fits_in_files(const json& patch) {
    // The caller must have checked that the patch is an object, because get_ref throws on any
    // other type.
    for (const auto& [key, value] : patch.get_ref<const json::object_t&>()) {
        // A value {"a":[1]} has depth 2, so it counts as 3 under an ordinary key and as 2 under
        // CACHE_KEY. With a limit of 128, an ordinary value may therefore be 127 levels deep.
        const std::size_t level = util::json_depth(value) + (key == CACHE_KEY ? 0 : 1);
        if (level > util::max_file_depth) return false;
    }
    return true;
}

// The size of the value as compact JSON text, counted without writing it, and given up as
// soon as it passes `limit`.
std::size_t json_size_up_to(const json& value, std::size_t limit) {
    std::size_t size = 0;
    // An explicit stack replaces recursion, so deep nesting cannot exhaust the call stack. The
    // pointers refer into `value`, which stays unchanged during the walk.
    std::vector<const json*> pending{&value};
    while (!pending.empty() && size <= limit) {
        const json* v = pending.back();
        pending.pop_back();
        if (v->is_string()) {
            size += v->get_ref<const std::string&>().size() + 2;
        } else if (v->is_object()) {
            size += 2;
            for (const auto& [key, member] : v->get_ref<const json::object_t&>()) {
                // The 4 covers two quotes, a colon and a comma. For {"ab":true} the count is 2 + 6
                // + 8 = 16 against 11 real characters, so the result is an estimate to compare
                // with the limit.
                size += key.size() + 4;
                pending.push_back(&member);
            }
        } else if (v->is_array()) {
            size += 2;
            for (const auto& element : v->get_ref<const json::array_t&>()) {
                size += 1;
                pending.push_back(&element);
            }
        } else {
            size += 8;  // a number, bool or null: a few bytes
        }
    }
    return size;
}

util::Result<json> answer_for(const SaveReport& report, const std::vector<std::string>& keys) {
    // The report's unprotected keys matter only when this change touched one of them. A failed
    // write is answered first, even if a secret was also left unprotected.
    const bool secret_unprotected = std::any_of(report.unprotected.begin(), report.unprotected.end(),
                                                [&](const std::string& key) { return contains(keys, key); });
    if (!report.written()) return util::Result<json>::fail(std::string(NOT_SAVED_ERROR));
    if (secret_unprotected) return util::Result<json>::fail(std::string(NOT_PROTECTED_ERROR));
    return util::Result<json>::ok(nullptr);
}

}  // namespace

std::string store_changed_payload(const std::vector<std::string>& keys) {
    std::string payload = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) payload += ',';
        util::append_json_string(payload, keys[i]);
    }
    payload += ']';
    return payload;
}

void notify_store_changed(const Store& store, const StoreObserver& observer,
                          const std::vector<std::string>& keys) {
    if (observer.deliver) {
        // The copy has no `deliver`, so the second call does the work instead of handing itself on
        // again. The lambda holds references to locals, which is why `deliver` must not return
        // before the notice has run.
        StoreObserver here = observer;
        here.deliver = nullptr;
        observer.deliver([&] { notify_store_changed(store, here, keys); });
        return;
    }
    if (observer.emit_changed) observer.emit_changed(store_changed_payload(keys));
    if (contains(keys, "hotkeys")) run(observer.hotkeys_changed);
    if (contains(keys, "autostart")) run(observer.autostart_changed);
    if (contains(keys, "phraseHotkey")) run(observer.phrase_hotkey_changed);
    if (contains(keys, "toolbarEnabled") && observer.toolbar_enabled_changed) {
        // A removed key has no stored value left, so the toolbar then counts as enabled.
        observer.toolbar_enabled_changed(store.get_bool("toolbarEnabled", true));
    }
}

util::Result<json> store_get(const Store& store, const json& defaults) {
    return util::Result<json>::ok(store.get(defaults));
}

util::Result<json> store_set(Store& store, const StoreObserver& observer, const json& patch) {
    if (!patch.is_object()) return util::Result<json>::fail("store_set: patch must be an object");
    // This check comes before the depth check because it stops early on a huge patch, while
    // json_depth recurses through the whole value.
    if (json_size_up_to(patch, MAX_PATCH_BYTES) > MAX_PATCH_BYTES)
        return util::Result<json>::fail(std::string(TOO_LARGE_ERROR));
    if (!fits_in_files(patch)) return util::Result<json>::fail("store_set: patch is nested too deeply");
    SaveReport report;
    const auto keys = store.set(patch, &report);
    notify_store_changed(store, observer, keys);
    return answer_for(report, keys);
}

util::Result<json> store_remove(Store& store, const StoreObserver& observer, const json& keys) {
    // An empty array passes, since all_of is true for no elements; the notice then goes out with
    // the payload [].
    const bool strings = keys.is_array() &&
                         std::all_of(keys.begin(), keys.end(), [](const json& k) { return k.is_string(); });
    if (!strings) return util::Result<json>::fail("store_remove: keys must be an array of strings");
    const auto list = keys.get<std::vector<std::string>>();
    SaveReport report;
    store.remove(list, &report);
    notify_store_changed(store, observer, list);
    return answer_for(report, list);
}

void apply_patch(Store& store, const StoreObserver& observer, const json& patch) {
    if (!patch.is_object() || !fits_in_files(patch)) return;
    // The argument is evaluated before the call, so the store already holds the patch when the
    // notice runs. No report is requested, so the outcome of the save is not passed on.
    notify_store_changed(store, observer, store.set(patch));
}

}  // namespace orvanta::settings

namespace orvanta::settings {

void announce_late_secrets(const std::shared_ptr<Store>& store, std::shared_ptr<const StoreObserver> observer) {
    // The callback holds the store weakly, so it does not prolong the store's life; once the store
    // is gone, lock() gives null and nothing is announced. The observer is shared, so it lives as
    // long as the callback.
    std::weak_ptr<Store> weak = store;
    store->when_key_arrives([weak, observer = std::move(observer)](const std::vector<std::string>& keys) {
        if (auto alive = weak.lock()) notify_store_changed(*alive, *observer, keys);
    });
}

}  // namespace orvanta::settings
