#pragma once
// A scriptable desktop: a few top-level windows (the first one whose rectangle holds a
// point is the one "at" it), a foreground window, one focused classic control, the cursor,
// monitors, the input clock and the modifier keys. Synthetic keys are recorded and handed
// to a key sink (see FakeTargetApp). Thread-safe, so hook and worker threads may use it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "util/clock.h"

namespace orvanta::fakes {

// One synthetic key the program sent: a Ctrl chord or a single key tap.
struct SentKey {
    enum class Kind { chord, tap } kind = Kind::chord;
    platform::ChordKey chord = platform::ChordKey::a;
    platform::TapKey tap = platform::TapKey::backspace;
    platform::Modifiers held;  // modifiers that were still down when it was sent
    std::uint64_t at_ms = 0;   // clock time when it was sent (0 without a clock)
    friend bool operator==(const SentKey& a, const SentKey& b) {
        return a.kind == b.kind && (a.kind == Kind::chord ? a.chord == b.chord : a.tap == b.tap);
    }
};

inline SentKey chord(platform::ChordKey k) { return SentKey{SentKey::Kind::chord, k, {}, {}, 0}; }
inline SentKey tap(platform::TapKey k) {
    return SentKey{SentKey::Kind::tap, platform::ChordKey::a, k, {}, 0};
}

class FakeDesktop : public platform::Desktop {
public:
    struct Window {
        platform::WindowId id;
        platform::WindowFacts facts;
    };
    struct Monitor {
        platform::Rect bounds;  // the points it answers for
        platform::MonitorFacts facts;
    };

    explicit FakeDesktop(const util::Clock* clock = nullptr) : clock_(clock) {}

    // --- scripting ---
    void add_window(platform::WindowId id, platform::WindowFacts facts) {
        std::lock_guard l(m_);
        windows_.push_back({id, std::move(facts)});
    }
    void bring_to_front(platform::WindowId id) { std::lock_guard l(m_); foreground_ = id; }
    void set_user_state(platform::UserState s) { std::lock_guard l(m_); user_state_ = s; }
    void set_focused_control(std::optional<platform::FocusedControl> c) {
        std::lock_guard l(m_);
        focused_ = std::move(c);
    }
    void set_cursor(std::optional<platform::Point> p) { std::lock_guard l(m_); cursor_ = p; }
    void set_ibeam(bool on) { ibeam_ = on; }
    void add_monitor(Monitor m) { std::lock_guard l(m_); monitors_.push_back(m); }
    void set_last_input_tick(std::uint32_t t) { last_input_ = t; }
    void set_double_click_time(std::uint32_t ms) { double_click_ = ms; }
    // Modifiers held now; with a clock, they are released once it reaches `until_ms`.
    void hold_modifiers(platform::Modifiers m, std::optional<std::uint64_t> until_ms = {}) {
        std::lock_guard l(m_);
        held_ = m;
        held_until_ = until_ms;
    }
    // Receives every synthetic key after it is recorded.
    void set_key_sink(std::function<void(const SentKey&)> sink) {
        std::lock_guard l(m_);
        sink_ = std::move(sink);
    }
    void set_foreground_refused(bool refused) { std::lock_guard l(m_); refuse_foreground_ = refused; }

    // --- inspection ---
    std::vector<SentKey> sent_keys() const { std::lock_guard l(m_); return sent_; }
    std::vector<platform::WindowId> hidden() const { std::lock_guard l(m_); return hidden_; }
    struct Move {
        platform::WindowId window;
        std::int32_t x, y;
    };
    std::vector<Move> moves() const { std::lock_guard l(m_); return moves_; }
    int ibeam_queries() const { return ibeam_queries_; }
    int facts_queries() const { return facts_queries_; }

    // --- platform::Desktop ---
    platform::WindowId foreground_window() override { std::lock_guard l(m_); return foreground_; }
    platform::WindowId window_at(std::int32_t x, std::int32_t y) override {
        std::lock_guard l(m_);
        for (const auto& w : windows_) {
            if (!w.facts.rect) continue;
            const auto& r = *w.facts.rect;
            if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return w.id;
        }
        return {};
    }
    platform::WindowFacts window_facts(platform::WindowId id) override {
        ++facts_queries_;
        std::lock_guard l(m_);
        if (!id) return {};
        for (const auto& w : windows_)
            if (w.id == id) return w.facts;
        return {};
    }
    platform::UserState user_state() override { std::lock_guard l(m_); return user_state_; }
    std::optional<platform::FocusedControl> focused_control() override {
        std::lock_guard l(m_);
        return focused_;
    }
    std::optional<platform::Point> cursor_pos() override { std::lock_guard l(m_); return cursor_; }
    bool cursor_is_ibeam() override {
        ++ibeam_queries_;
        return ibeam_;
    }
    platform::MonitorFacts monitor_at(std::int32_t x, std::int32_t y) override {
        std::lock_guard l(m_);
        for (const auto& m : monitors_) {
            const auto& r = m.bounds;
            if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return m.facts;
        }
        return monitors_.empty() ? platform::MonitorFacts{} : monitors_.front().facts;
    }
    std::uint32_t last_input_tick() override { return last_input_; }
    std::uint32_t double_click_time() override { return double_click_; }
    platform::Modifiers modifiers_down() override {
        std::lock_guard l(m_);
        return current_modifiers_locked();
    }
    void send_ctrl_chord(platform::ChordKey key) override {
        SentKey k = chord(key);
        record(k);
    }
    void send_key_tap(platform::TapKey key) override { record(tap(key)); }
    bool set_foreground(platform::WindowId id) override {
        std::lock_guard l(m_);
        if (refuse_foreground_) return false;
        foreground_ = id;
        return true;
    }
    void hide_window(platform::WindowId id) override { std::lock_guard l(m_); hidden_.push_back(id); }
    void move_window_async(platform::WindowId id, std::int32_t x, std::int32_t y) override {
        std::lock_guard l(m_);
        moves_.push_back({id, x, y});
    }

private:
    platform::Modifiers current_modifiers_locked() const {
        if (held_until_ && clock_ && clock_->now_ms() >= *held_until_) return {};
        return held_;
    }
    void record(SentKey k) {
        std::function<void(const SentKey&)> sink;
        {
            std::lock_guard l(m_);
            k.held = current_modifiers_locked();
            k.at_ms = clock_ ? clock_->now_ms() : 0;
            sent_.push_back(k);
            sink = sink_;
        }
        if (sink) sink(k);
    }

    const util::Clock* clock_;
    mutable std::mutex m_;
    std::vector<Window> windows_;
    platform::WindowId foreground_;
    platform::UserState user_state_ = platform::UserState::normal;
    std::optional<platform::FocusedControl> focused_;
    std::optional<platform::Point> cursor_;
    std::atomic<bool> ibeam_{false};
    std::atomic<int> ibeam_queries_{0};
    std::atomic<int> facts_queries_{0};
    std::vector<Monitor> monitors_;
    std::atomic<std::uint32_t> last_input_{0};
    std::atomic<std::uint32_t> double_click_{500};
    platform::Modifiers held_;
    std::optional<std::uint64_t> held_until_;
    std::function<void(const SentKey&)> sink_;
    bool refuse_foreground_ = false;
    std::vector<SentKey> sent_;
    std::vector<platform::WindowId> hidden_;
    std::vector<Move> moves_;
};

}  // namespace orvanta::fakes
