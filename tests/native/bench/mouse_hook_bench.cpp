// What the mouse hook costs each mouse event of the desktop, and that it allocates nothing
// for the events it only looks at (moves, the drag of the popup). The counter
// "allocs/event" is measured by counting operator new over the timed loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "flow/hook_channel.h"
#include "flow/mouse_hook.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace orvanta;
using platform::MouseEvent;
using platform::MouseEventKind;

// A desktop whose hook-safe calls cost nothing, so only the hook itself is measured.
class QuietDesktop final : public platform::Desktop {
public:
    platform::WindowId foreground_window() override { return {}; }
    platform::WindowId window_at(std::int32_t, std::int32_t) override { return {}; }
    platform::WindowFacts window_facts(platform::WindowId) override { return {}; }
    platform::UserState user_state() override { return platform::UserState::normal; }
    std::optional<platform::FocusedControl> focused_control() override { return std::nullopt; }
    std::optional<platform::Point> cursor_pos() override { return std::nullopt; }
    bool cursor_is_ibeam() override { return false; }
    platform::MonitorFacts monitor_at(std::int32_t, std::int32_t) override { return {}; }
    std::uint32_t last_input_tick() override { return 0; }
    std::uint32_t double_click_time() override { return 500; }
    platform::Modifiers modifiers_down() override { return {}; }
    void send_ctrl_chord(platform::ChordKey) override {}
    void send_key_tap(platform::TapKey) override {}
    bool set_foreground(platform::WindowId) override { return true; }
    void hide_window(platform::WindowId) override {}
    void move_window_async(platform::WindowId, std::int32_t, std::int32_t) override {}
};

struct Scene {
    QuietDesktop desktop;
    flow::HookSender channel = std::make_shared<flow::HookChannel>();
    flow::MouseHook hook{desktop, nullptr};
    Scene() {
        hook.set_up(channel);
        hook.set_popup_window(platform::WindowId{1});
        hook.publish_hit_rects(platform::Rect{100, 100, 200, 40}, platform::Rect{100, 300, 300, 200});
    }
};

void report(benchmark::State& state, long allocs_before, bool must_not_allocate) {
    const long allocs = allocations.load() - allocs_before;
    state.counters["allocs/event"] = benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    if (must_not_allocate && allocs != 0) state.SkipWithError("the hook allocated while judging moves");
}

// The everyday case: the pointer moves and no button is held.
void BM_MoveIdle(benchmark::State& state) {
    Scene s;
    std::uint32_t t = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.hook.on_event(MouseEvent{MouseEventKind::move, 500, 500, ++t}));
    }
    report(state, before, true);
}
BENCHMARK(BM_MoveIdle);

// Moves of a held left press elsewhere: each asks once whether the cursor is the I-beam.
void BM_MoveWhileSelecting(benchmark::State& state) {
    Scene s;
    std::uint32_t t = 0;
    s.hook.on_event(MouseEvent{MouseEventKind::left_down, 10, 10, ++t});
    while (s.channel->try_receive()) {
    }
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.hook.on_event(MouseEvent{MouseEventKind::move, 20, 10, ++t}));
    }
    report(state, before, true);
}
BENCHMARK(BM_MoveWhileSelecting);

// A left drag of the popup: every move moves the window.
void BM_PopupDragMove(benchmark::State& state) {
    Scene s;
    std::uint32_t t = 0;
    s.hook.on_event(MouseEvent{MouseEventKind::left_down, 200, 400, ++t});
    std::int32_t x = 200;
    const long before = allocations.load();
    for (auto _ : state) {
        x = x == 200 ? 260 : 200;
        benchmark::DoNotOptimize(s.hook.on_event(MouseEvent{MouseEventKind::move, x, 420, ++t}));
    }
    report(state, before, true);
}
BENCHMARK(BM_PopupDragMove);

// A click elsewhere: press and release, one Press message queued (the queue's storage is
// the only allocation, once per block of messages).
void BM_ClickElsewhere(benchmark::State& state) {
    Scene s;
    std::uint32_t t = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        t += 1000;  // no click series
        s.hook.on_event(MouseEvent{MouseEventKind::left_down, 10, 10, t});
        s.hook.on_event(MouseEvent{MouseEventKind::left_up, 10, 10, t + 1});
        benchmark::DoNotOptimize(s.channel->try_receive());
    }
    report(state, before, false);
}
BENCHMARK(BM_ClickElsewhere);

}  // namespace
