/*
 * Detects the double ";" in a keyboard hook session and reports it to the watcher through the hook
 * channel. One mutex serialises starting and stopping sessions; another guards what the hook
 * procedure reads, which only tries it and lets the key pass when it is busy. A generation number
 * ties each callback to the session it was started for.
 */
#include "flow/key_hook.h"

#include <string>

#include "flow/inspection.h"
#include "flow/uia_probe.h"
#include "flow/window_info.h"
#include "settings/store.h"

namespace orvanta::flow {

using platform::KeyHookStatus;
using platform::Verdict;

KeyHookState::~KeyHookState() {
    // The session is taken out under its lock but stopped after both locks are released; clearing
    // on_ first makes late callbacks pass their keys.
    std::unique_ptr<platform::KeyHookSession> session;
    {
        std::lock_guard l(session_mutex_);
        session = std::move(session_);
    }
    {
        std::lock_guard l(mutex_);
        on_.reset();
    }
    if (session) session->stop();
}

void KeyHookState::update(bool on, HookSender tx, PhraseGate gate) {
    std::lock_guard serial(session_mutex_);
    if (!on) {
        {
            std::lock_guard l(mutex_);
            on_.reset();
            ++generation_;
        }
        if (session_) {
            session_->stop();
            session_.reset();
        }
        return;
    }
    if (session_) {
        const KeyHookStatus st = session_->status();
        // A session that is starting or installed is kept with the sender and gate it began with;
        // the new ones are dropped. Any other status leads to a replacement.
        if (st == KeyHookStatus::starting || st == KeyHookStatus::installed) return;
        session_->stop();
        session_.reset();
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard l(mutex_);
        generation = ++generation_;
        // Set before the session starts, since its callback may run at once and passes every key
        // until on_ carries its generation.
        on_ = On{std::move(tx), std::nullopt, std::move(gate), generation};
    }
    session_ = hooks_.start_key_hook(
        [this, generation](const platform::KeyEvent& e) { return key_hook_proc(generation, e); });
}

Verdict KeyHookState::key_hook_proc(std::uint64_t generation, const platform::KeyEvent& e) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !on_ || on_->generation != generation) return Verdict::pass;
    On& s = *on_;
    if (e.key != platform::key_semicolon || e.modifiers.any()) {
        s.armed_at.reset();
        return Verdict::pass;
    }
    // Unsigned subtraction survives the wrap of the 32-bit event time: armed at 4294967200 and
    // pressed at 104 gives 200 ms.
    if (s.armed_at && static_cast<std::uint32_t>(e.time - *s.armed_at) <= TRIGGER_WINDOW_MS) {
        s.armed_at.reset();
        // The gate runs with mutex_ held, so it must not call back into this object. A refusal
        // leaves the trigger disarmed and lets the key through.
        if (!s.gate || !s.gate()) return Verdict::pass;
        s.tx->send({HookKind::PhraseTrigger, 0, 0, 0});
        return Verdict::swallow;
    }
    // A late second ";" counts as a new first one: presses at 0, 600 and 900 ms trigger at 900.
    s.armed_at = e.time;
    return Verdict::pass;
}

KeyHookStatus KeyHookState::status() const {
    std::lock_guard serial(session_mutex_);
    return session_ ? session_->status() : KeyHookStatus::stopped;
}

bool KeyHookState::armed() const {
    std::lock_guard l(mutex_);
    return on_ && on_->armed_at.has_value();
}

void update_key_hook(KeyHookState& state, const settings::Store& store, HookSender tx, PhraseGate gate) {
    const bool on = store.get_bool("phraseHotkey", false);
    state.update(on, std::move(tx), std::move(gate));
}

bool phrase_trigger_allowed(platform::Desktop& desktop, platform::Accessibility& accessibility,
                            std::string_view block_apps) {
    const WindowInfo info = window_info(desktop, desktop.foreground_window());
    if (info.own || info.console || info.busy || exe_in_list(block_apps, info.exe)) return false;
    // The accessibility query comes last, only for a window that passed the other tests.
    return !read_focused_uia(desktop, accessibility).password;
}

PhraseGate make_phrase_gate(platform::Desktop& desktop, platform::Accessibility& accessibility,
                            std::shared_ptr<const settings::Store> store) {
    // The gate shares ownership of the store but holds desktop and accessibility by reference, so
    // both must outlive it.
    return [&desktop, &accessibility, store = std::move(store)] {
        const std::string list = store->get_string("blockApps", DEFAULT_BLOCK_APPS);
        return phrase_trigger_allowed(desktop, accessibility, list);
    };
}

}  // namespace orvanta::flow
