#include "hotkeys/hotkeys.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "hotkeys/grammar.h"

namespace orvanta::hotkeys {

void spawn_detached(std::function<void()> task) { std::thread(std::move(task)).detach(); }

Hotkeys::Hotkeys(HotkeysEnv env) : env_(std::move(env)) {
    if (!env_.spawn) env_.spawn = spawn_detached;
    if (!env_.clock) env_.clock = &util::steady_clock();
}

void Hotkeys::register_hotkeys() {
    {
        std::lock_guard lock(bindings_mutex_);
        for (const auto& b : bindings_) env_.registrar->unregister_hotkey(b.hotkey);
        bindings_.clear();
    }
    {
        // Unregistered combinations can no longer be held down.
        std::lock_guard lock(held_mutex_);
        held_.clear();
    }
    if (suspended()) return;

    std::vector<Binding> bindings;
    std::vector<Failure> failed;
    for (auto& [action, text] : hotkey_bindings(*env_.store)) {
        auto hotkey = parse(text);
        if (!hotkey) continue;
        // Only a default can repeat an earlier action's combination (hotkey_bindings); the
        // registrar would refuse it as ours, and no retry can change that.
        const bool ours =
            std::any_of(bindings.begin(), bindings.end(), [&](const Binding& b) { return b.hotkey == *hotkey; });
        if (ours) {
            failed.push_back(Failure{text, false});
        } else if (!env_.registrar->register_hotkey(*hotkey)) {
            failed.push_back(Failure{text, true});
        }
        bindings.push_back(Binding{std::string(action), text, *hotkey});
    }
    {
        std::lock_guard lock(bindings_mutex_);
        bindings_ = std::move(bindings);
    }
    const bool retry = std::any_of(failed.begin(), failed.end(), [](const Failure& f) { return f.retry; });
    {
        std::lock_guard lock(failed_mutex_);
        failed_ = std::move(failed);
    }
    const auto generation = generation_.fetch_add(1) + 1;
    if (env_.emit_changed) env_.emit_changed();
    if (retry) env_.spawn([this, generation] { retry_pending_hotkeys(generation); });
}

void Hotkeys::retry_pending_hotkeys(std::uint64_t generation) {
    for (int attempt = 0; attempt < RETRY_ATTEMPTS; ++attempt) {
        env_.clock->sleep_ms(RETRY_INTERVAL_MS);
        if (generation_.load() != generation) return;
        bool done = false;
        {
            std::lock_guard failed_lock(failed_mutex_);
            std::lock_guard bindings_lock(bindings_mutex_);
            std::erase_if(failed_, [this](const Failure& f) {
                auto b = std::find_if(bindings_.begin(), bindings_.end(),
                                      [&](const Binding& binding) { return binding.text == f.text; });
                if (b == bindings_.end()) return true;
                return f.retry && env_.registrar->register_hotkey(b->hotkey);
            });
            done = std::none_of(failed_.begin(), failed_.end(), [](const Failure& f) { return f.retry; });
        }
        if (env_.emit_changed) env_.emit_changed();
        if (done) return;
    }
}

std::optional<std::string> Hotkeys::action_for(const platform::Hotkey& hotkey, platform::HotkeyState state) {
    {
        std::lock_guard lock(held_mutex_);
        if (state == platform::HotkeyState::released) {
            held_.erase(hotkey);
            return std::nullopt;
        }
        const auto now = env_.clock->now_ms();
        auto [it, fresh] = held_.try_emplace(hotkey, now);
        if (!fresh) {
            const bool repeat = now - it->second < REPEAT_WINDOW_MS;
            it->second = now;
            if (repeat) return std::nullopt;
        }
    }
    std::lock_guard lock(bindings_mutex_);
    auto b = std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& x) { return x.hotkey == hotkey; });
    if (b == bindings_.end()) return std::nullopt;
    return b->action;
}

nlohmann::json Hotkeys::hotkey_status() const {
    nlohmann::json keys = nlohmann::json::object();
    for (const auto& [action, text] : hotkey_bindings(*env_.store)) keys[std::string(action)] = text;
    nlohmann::json defaults = nlohmann::json::object();
    for (const auto& action : ACTIONS) defaults[std::string(action.name)] = action.default_text;
    return {{"keys", keys}, {"failed", failed()}, {"defaults", defaults}};
}

bool Hotkeys::hotkey_try(std::string_view text) {
    auto hotkey = parse(text);
    if (!hotkey || !env_.registrar->register_hotkey(*hotkey)) return false;
    env_.registrar->unregister_hotkey(*hotkey);
    return true;
}

void Hotkeys::hotkeys_suspend(bool on) {
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(suspended_mutex_);
        suspended_ = on;
        epoch = ++suspend_epoch_;
    }
    register_hotkeys();
    if (on && env_.settings_window_open) env_.spawn([this, epoch] { watch_suspension(epoch); });
}

void Hotkeys::watch_suspension(std::uint64_t epoch) {
    for (;;) {
        env_.clock->sleep_ms(SUSPENSION_CHECK_MS);
        {
            std::lock_guard lock(suspended_mutex_);
            if (!suspended_ || suspend_epoch_ != epoch) return;
        }
        if (!env_.settings_window_open()) {
            end_suspension_on_main();
            return;
        }
    }
}

void Hotkeys::settings_window_closed() {
    if (suspended()) hotkeys_suspend(false);
}

void Hotkeys::end_suspension_on_main() {
    // The watch runs on its own thread; a pass there could overlap one of the main thread's
    // and take our own combinations for another program's.
    if (env_.post_to_main) {
        env_.post_to_main([this] { settings_window_closed(); });
    } else {
        settings_window_closed();
    }
}

std::vector<Binding> Hotkeys::bindings() const {
    std::lock_guard lock(bindings_mutex_);
    return bindings_;
}

std::vector<std::string> Hotkeys::failed() const {
    std::lock_guard lock(failed_mutex_);
    std::vector<std::string> texts;
    for (const auto& f : failed_) texts.push_back(f.text);
    return texts;
}

bool Hotkeys::suspended() const {
    std::lock_guard lock(suspended_mutex_);
    return suspended_;
}

}  // namespace orvanta::hotkeys
