#pragma once
// A hotkey registrar with combinations "held by another program", the combinations this
// program registered, and a way to press them.
#include <mutex>
#include <set>
#include <vector>

#include "platform/hotkey_registrar.h"

namespace orvanta::fakes {

class FakeRegistrar : public platform::HotkeyRegistrar {
public:
    // --- scripting ---
    void hold_elsewhere(const platform::Hotkey& h) { std::lock_guard l(m_); others_.insert(h); }
    void release_elsewhere(const platform::Hotkey& h) { std::lock_guard l(m_); others_.erase(h); }
    // Delivers a press or release as the registrar would, for a registered combination.
    void deliver(const platform::Hotkey& h, platform::HotkeyState state) {
        platform::HotkeyHandler handler;
        {
            std::lock_guard l(m_);
            if (!ours_.count(h)) return;
            handler = handler_;
        }
        if (handler) handler(h, state);
    }

    // --- inspection ---
    std::set<platform::Hotkey> registered() const { std::lock_guard l(m_); return ours_; }
    int register_calls() const { std::lock_guard l(m_); return register_calls_; }

    // --- platform::HotkeyRegistrar ---
    bool register_hotkey(const platform::Hotkey& h) override {
        std::lock_guard l(m_);
        ++register_calls_;
        if (others_.count(h) || ours_.count(h)) return false;
        ours_.insert(h);
        return true;
    }
    void unregister_hotkey(const platform::Hotkey& h) override { std::lock_guard l(m_); ours_.erase(h); }
    void set_handler(platform::HotkeyHandler handler) override { std::lock_guard l(m_); handler_ = std::move(handler); }

private:
    mutable std::mutex m_;
    std::set<platform::Hotkey> others_;
    std::set<platform::Hotkey> ours_;
    platform::HotkeyHandler handler_;
    int register_calls_ = 0;
};

}  // namespace orvanta::fakes
