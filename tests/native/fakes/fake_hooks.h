#pragma once
// Hooks driven by the test: feed() hands a mouse event to the installed handler and answers
// its verdict; key sessions are created installed (or failed, when scripted so) and
// feed_key() reaches every session that has not been stopped, as a system would call every
// installed hook.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hooks.h"

namespace orvanta::fakes {

class FakeHooks : public platform::Hooks {
public:
    struct SwallowAreas {
        std::optional<platform::Rect> toolbar, popup;
    };

    // --- scripting ---
    void fail_mouse_install(std::string reason) { std::lock_guard l(m_); mouse_error_ = std::move(reason); }
    void fail_key_installs(bool fail) { std::lock_guard l(m_); key_fail_ = fail; }
    // Passes when no mouse handler is installed.
    platform::Verdict feed(const platform::MouseEvent& e) {
        platform::MouseHandler h;
        {
            std::lock_guard l(m_);
            h = mouse_;
        }
        return h ? h(e) : platform::Verdict::pass;
    }
    // Every live key hook sees the key; the first one that swallows decides, as a hook that
    // does not pass a key on keeps it from the hooks after it.
    platform::Verdict feed_key(const platform::KeyEvent& e) {
        std::vector<std::shared_ptr<State>> live;
        {
            std::lock_guard l(m_);
            for (auto& s : sessions_)
                if (s->status == platform::KeyHookStatus::installed) live.push_back(s);
        }
        for (auto& s : live)
            if (s->handler(e) == platform::Verdict::swallow) return platform::Verdict::swallow;
        return platform::Verdict::pass;
    }

    // --- inspection ---
    std::optional<SwallowAreas> swallow_areas() const { std::lock_guard l(m_); return areas_; }
    int live_key_hooks() const {
        std::lock_guard l(m_);
        int n = 0;
        for (auto& s : sessions_) n += s->status == platform::KeyHookStatus::installed;
        return n;
    }
    int key_hooks_started() const { std::lock_guard l(m_); return static_cast<int>(sessions_.size()); }

    // --- platform::Hooks ---
    std::string run_mouse_hook(platform::MouseHandler handler) override {
        std::lock_guard l(m_);
        if (!mouse_error_.empty()) return mouse_error_;
        mouse_ = std::move(handler);
        return {};
    }
    void stop_mouse_hook() override { std::lock_guard l(m_); mouse_ = nullptr; }
    void set_swallow_areas(std::optional<platform::Rect> toolbar, std::optional<platform::Rect> popup) override {
        std::lock_guard l(m_);
        areas_ = SwallowAreas{toolbar, popup};
    }
    std::unique_ptr<platform::KeyHookSession> start_key_hook(platform::KeyHandler handler) override {
        auto s = std::make_shared<State>();
        s->handler = std::move(handler);
        std::lock_guard l(m_);
        s->status = key_fail_ ? platform::KeyHookStatus::failed : platform::KeyHookStatus::installed;
        sessions_.push_back(s);
        return std::make_unique<Session>(*this, s);
    }

private:
    struct State {
        platform::KeyHandler handler;
        platform::KeyHookStatus status = platform::KeyHookStatus::starting;
    };
    class Session : public platform::KeyHookSession {
    public:
        Session(FakeHooks& h, std::shared_ptr<State> s) : h_(h), s_(std::move(s)) {}
        ~Session() override { stop(); }
        platform::KeyHookStatus status() const override {
            std::lock_guard l(h_.m_);
            return s_->status;
        }
        platform::KeyHookStatus wait_started() override { return status(); }
        void stop() override {
            std::lock_guard l(h_.m_);
            if (s_->status == platform::KeyHookStatus::installed) s_->status = platform::KeyHookStatus::stopped;
        }

    private:
        FakeHooks& h_;
        std::shared_ptr<State> s_;
    };

    mutable std::mutex m_;
    std::string mouse_error_;
    bool key_fail_ = false;
    platform::MouseHandler mouse_;
    std::optional<SwallowAreas> areas_;
    std::vector<std::shared_ptr<State>> sessions_;
};

}  // namespace orvanta::fakes
