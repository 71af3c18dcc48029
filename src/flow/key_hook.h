#pragma once
// The ";" trigger: typing ";" twice within 500 ms, without modifiers, in another
// application opens the phrase picker. The first ";" always reaches the application; the
// second is swallowed when the gate allows the trigger there, and a PhraseTrigger message
// goes to the watcher.
//
// The keyboard hook runs only while the setting `phraseHotkey` is on. Each run is one
// session of the Hooks backend, known from the moment it starts; the hook procedure of a
// session that has been replaced or stopped passes every key.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "flow/hook_channel.h"
#include "platform/accessibility.h"
#include "platform/desktop.h"
#include "platform/hooks.h"

namespace orvanta::settings {
class Store;
}

namespace orvanta::flow {

// May the ";" trigger act in the foreground application now?
using PhraseGate = std::function<bool()>;

// The second ";" must come at most this many ms after the first.
inline constexpr std::uint32_t TRIGGER_WINDOW_MS = 500;

class KeyHookState {
public:
    explicit KeyHookState(platform::Hooks& hooks) : hooks_(hooks) {}
    ~KeyHookState();
    KeyHookState(const KeyHookState&) = delete;
    KeyHookState& operator=(const KeyHookState&) = delete;

    // Switches the trigger on (with a new sender and gate) or off. Off stops the running
    // session and waits until its hook is gone; on starts a session unless one is starting
    // or installed. Never call it from inside the gate.
    void update(bool on, HookSender tx, PhraseGate gate);

    // The hook procedure of the session started as `generation`.
    platform::Verdict key_hook_proc(std::uint64_t generation, const platform::KeyEvent& event);

    // The running session's state; `stopped` when the trigger is off.
    platform::KeyHookStatus status() const;
    bool armed() const;

private:
    struct On {
        HookSender tx;
        std::optional<std::uint32_t> armed_at;
        PhraseGate gate;
        std::uint64_t generation = 0;
    };

    platform::Hooks& hooks_;
    mutable std::mutex mutex_;        // the state the hook procedure tries
    std::optional<On> on_;
    std::uint64_t generation_ = 0;
    mutable std::mutex session_mutex_;  // serialises update(); never taken by the hook
    std::unique_ptr<platform::KeyHookSession> session_;
};

// Makes the trigger follow the store's `phraseHotkey` (read before any lock of the hook
// is taken, so the lock order stays hook state, then store).
void update_key_hook(KeyHookState& state, const settings::Store& store, HookSender tx, PhraseGate gate);

// The gate: false in our own windows, consoles, while the user is busy, in applications of
// `block_apps`, and in password fields.
bool phrase_trigger_allowed(platform::Desktop& desktop, platform::Accessibility& accessibility,
                            std::string_view block_apps);

// The gate bound to the store: reads `blockApps` each time it runs.
PhraseGate make_phrase_gate(platform::Desktop& desktop, platform::Accessibility& accessibility,
                            std::shared_ptr<const settings::Store> store);

}  // namespace orvanta::flow
