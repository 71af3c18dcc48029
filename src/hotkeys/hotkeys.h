#pragma once
// The three global hotkeys (summon, input, phrase): the registration pass that turns the
// store's texts into registered combinations, the background retry of combinations that
// another program holds, the dispatch of presses to their actions, and the settings
// window's commands to show, try and record hotkeys.
//
// Locks: `bindings`, `failed` and `suspended` each have their own; only a retry attempt
// holds two (failed, then bindings). No lock is held while an event is emitted or a thread
// is started.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/hotkey_registrar.h"
#include "settings/store.h"
#include "util/clock.h"
#include "util/result.h"

namespace orvanta::hotkeys {

inline constexpr std::string_view HOTKEYS_CHANGED_EVENT = "hotkeys:changed";
inline constexpr std::uint64_t RETRY_INTERVAL_MS = 20'000;
inline constexpr int RETRY_ATTEMPTS = 90;
// A second press of a held combination within this time is the keyboard's auto-repeat.
inline constexpr std::uint64_t REPEAT_WINDOW_MS = 1'000;
// While suspended, how often the settings window is looked for.
inline constexpr std::uint64_t SUSPENSION_CHECK_MS = 1'000;

struct Binding {
    std::string action;  // "summon", "input" or "phrase"
    std::string text;    // as stored, untrimmed
    platform::Hotkey hotkey;
    friend bool operator==(const Binding&, const Binding&) = default;
};

// What the hotkeys reach outside themselves.
struct HotkeysEnv {
    platform::HotkeyRegistrar* registrar = nullptr;
    std::shared_ptr<settings::Store> store;
    util::Clock* clock = nullptr;
    // Emits hotkeys:changed (payload null) to every window; failures are the emitter's.
    std::function<void()> emit_changed;
    // Starts a detached thread running the task. A thread that cannot be started ends the
    // process (the default does so through std::terminate).
    std::function<void(std::function<void()>)> spawn;
    // The settings window, which suspends the hotkeys while it records one, is open. Empty:
    // a suspension lasts until it is ended.
    std::function<bool()> settings_window_open;
    // Runs a task on the main thread, where every registration pass must run. Empty: at once.
    std::function<void(std::function<void()>)> post_to_main;
};

class Hotkeys {
public:
    explicit Hotkeys(HotkeysEnv env);

    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // The registration pass: unregisters every binding, and unless suspended registers the
    // effective texts, records the refused ones, raises the generation, emits
    // hotkeys:changed and starts a retry thread when something was refused.
    void register_hotkeys();

    // The retry thread's body: every 20 s, at most 90 times, registers the failed texts
    // again until none is left or a newer pass owns the hotkeys.
    void retry_pending_hotkeys(std::uint64_t generation);

    // The action a registrar report starts, if any: releases, auto-repeats and combinations
    // without a binding start nothing.
    std::optional<std::string> action_for(const platform::Hotkey& hotkey, platform::HotkeyState state);

    // Commands of the settings window.
    nlohmann::json hotkey_status() const;
    bool hotkey_try(std::string_view text);
    // While suspended, a watch thread ends the suspension once the settings window is gone.
    void hotkeys_suspend(bool on);
    // The settings window is gone: a recording it left unfinished must not leave the
    // hotkeys off until the program restarts.
    void settings_window_closed();
    // The watch thread's body for the suspension numbered `epoch`.
    void watch_suspension(std::uint64_t epoch);
    // Posts settings_window_closed to the main thread.
    void end_suspension_on_main();

    std::vector<Binding> bindings() const;
    std::vector<std::string> failed() const;
    std::uint64_t generation() const { return generation_.load(); }
    bool suspended() const;

private:
    HotkeysEnv env_;

    mutable std::mutex bindings_mutex_;
    std::vector<Binding> bindings_;
    // A refused text, and whether another program holds it (worth retrying) or an earlier
    // action of ours has the same combination (it never will be free while that lasts).
    struct Failure {
        std::string text;
        bool retry = true;
    };
    mutable std::mutex failed_mutex_;
    std::vector<Failure> failed_;
    std::atomic<std::uint64_t> generation_{0};
    mutable std::mutex suspended_mutex_;
    bool suspended_ = false;
    std::uint64_t suspend_epoch_ = 0;  // raised by every hotkeys_suspend

    // Combinations pressed and not yet released, with the time of their last press report.
    std::mutex held_mutex_;
    std::map<platform::Hotkey, std::uint64_t> held_;
};

// A thread starter for HotkeysEnv::spawn: a detached std::thread.
void spawn_detached(std::function<void()> task);

}  // namespace orvanta::hotkeys
