#pragma once
// Flow: the one shared object of the capture, replacement and floating-window logic. It
// holds what every thread of that logic needs (the shell, the hook channel, the start
// instant, the settings store, the platform services) and five parts that each have a lock
// of their own: the selection snapshot, the conversation memory, the phrase target, the
// remembered customer language and the overlay state.
//
// Lock rule: no code holds two of the five part locks at once. The one nesting is the
// mouse hook's state lock, taken while the overlay lock is held to publish the toolbar and
// popup rectangles. Window calls go through the shell, whose calls never wait for the main
// thread, so they may be made while a part lock is held.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "flow/hook_channel.h"
#include "memory/conversation_memory.h"
#include "platform/accessibility.h"
#include "platform/desktop.h"
#include "platform/shell.h"
#include "settings/store.h"
#include "settings/store_commands.h"
#include "util/clock.h"
#include "util/result.h"

namespace orvanta::flow {

class ClipboardOps;
class MouseHook;

using platform::Point;
using platform::Rect;
using platform::WindowId;

// Window labels of the floating windows.
inline constexpr std::string_view TOOLBAR = "toolbar";
inline constexpr std::string_view POPUP = "popup";
inline constexpr std::string_view PHRASES = "phrases";

// What the toolbar was last offered for.
struct SelectionSnapshot {
    std::string app;                  // exe of the foreground window
    std::optional<std::string> text;  // absent: copy the selection when a button is pressed
    WindowId window;
    Rect rect;                        // that window's rectangle
    Point anchor;                     // where the toolbar is placed: release point or cursor
};

// How the phrase picker was opened, if it is open for a target.
enum class PhraseArmed : std::uint8_t {
    none,
    hotkey,   // the phrase hotkey
    trigger,  // ";" typed twice: one ";" reached the target and is removed before the paste
};

struct PhraseTarget {
    WindowId window;
    PhraseArmed armed = PhraseArmed::none;
};

// The customer language the popup detected for a chat window, in one conversation group.
struct RememberedLang {
    WindowId window;
    std::uint32_t group = 0;
    std::string lang;
};

// The popup page's content size in CSS pixels.
struct ContentSize {
    double width = 372;
    double height = 160;
};

// Geometry and flags of the floating windows.
struct OverlayState {
    ContentSize popup_content;
    // Present while the toolbar counts as shown (clock milliseconds).
    std::optional<std::uint64_t> toolbar_shown_at;
    // The system's last-input tick read when toolbar_shown_at was set.
    std::uint32_t toolbar_input_tick = 0;
    std::optional<WindowId> popup_target;
    std::optional<Rect> toolbar_rect;
    std::optional<Rect> popup_rect;  // absent while the popup is hidden
    bool popup_close_on_outside = false;
    bool popup_interactive = false;
};

// A value with the lock that guards it. `with` runs a function on the value under the
// lock and answers what it answers.
template <class T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}

    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }
    template <class F>
    decltype(auto) with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }
    T copy() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

// One line for the debug log (never the user's text); empty: the log is off.
using DebugLine = std::function<void(std::string_view)>;

// The platform services Flow works with. All of them outlive Flow.
struct FlowServices {
    platform::Shell& shell;
    platform::Desktop& desktop;
    platform::Accessibility& accessibility;
    ClipboardOps& clipboard;
    util::Clock& clock;
    // The mouse hook's state, for the hit rectangles and the time of its last event; null
    // when there is no mouse hook (then nothing is published).
    MouseHook* mouse_hook = nullptr;
    DebugLine debug_log;
    // Opens the settings window (or brings it to the front) without choosing a page.
    std::function<void()> show_settings_window;
};

// The toolbar job's acts and the input jobs (payload of popup:run).
using PopupJob = nlohmann::json;

class Flow {
public:
    Flow(FlowServices services, HookSender hook_tx, std::shared_ptr<settings::Store> store);

    Flow(const Flow&) = delete;
    Flow& operator=(const Flow&) = delete;

    // The reactions of a store change (hotkeys, key hook, tray...): filled in by the setup
    // once they exist; until then apply_patch only stores and saves.
    void set_store_observer(settings::StoreObserver observer);
    // A copy of the reactions, for the store commands.
    settings::StoreObserver store_observer() const;
    // The native road for a change: an object is stored and announced, anything else dropped.
    void apply_patch(const nlohmann::json& patch);
    // The reactions in force now, for the notices of the store commands.
    settings::StoreObserver store_observer();

    // --- the selection and the toolbar ---
    // Offers the toolbar for the foreground window's selection, if it takes one.
    void show_toolbar(std::int32_t x, std::int32_t y, bool ibeam, bool forced);
    void hide_toolbar();
    // toolbar_layout: places and shows the toolbar at the snapshot's anchor (CSS size).
    void toolbar_layout(double w, double h);

    // --- the popup ---
    void show_popup_at(std::int32_t x, std::int32_t y, bool close_on_outside, WindowId target);
    void hide_popup();
    void popup_moved(std::int32_t x, std::int32_t y);
    // popup_layout: the page's content size (CSS px); resizes a shown popup in place.
    void popup_layout(double w, double h);
    void popup_interactive(bool on);
    // The popup's target when it is still the foreground window, else "window".
    util::Result<WindowId> check_target();

    // --- the phrase picker ---
    void open_phrases(PhraseArmed armed);
    void phrase_cancel(bool refocus);

    // The window system closed one of the floating windows (Alt+F4, the window manager's
    // close): the same as its page closing it, so no stale target, rectangle or armed
    // picker is left behind for a later layout to show again.
    void window_closed(std::string_view label);

    // window_ready: the popup's page is up; it owns the program's clipboard writes.
    void window_ready(std::string_view label);

    // The language remembered for the window in the memory's current group, if any.
    std::optional<std::string> remembered_lang(WindowId window);
    // remember_lang: remembers the language for the snapshot's window and current group.
    void remember_lang(std::string_view lang);

    // Whole seconds since Flow was created (the memory's clock).
    std::uint64_t seconds_since_start() const;

    const FlowServices& services() const { return services_; }
    platform::Shell& app() const { return services_.shell; }
    const std::shared_ptr<settings::Store>& store() const { return store_; }
    const HookSender& hook_tx() const { return hook_tx_; }
    void debug(std::string_view line) const {
        if (services_.debug_log) services_.debug_log(line);
    }

    // The five parts.
    Locked<SelectionSnapshot> selection;
    Locked<memory::ConversationMemory> memory;
    Locked<PhraseTarget> phrase_target;
    Locked<std::optional<RememberedLang>> remembered;
    Locked<OverlayState> overlay;

private:
    // Copies the rectangles into the mouse hook's state; the caller holds the overlay lock.
    void publish_hit_rects(const OverlayState& state);

    FlowServices services_;
    HookSender hook_tx_;
    std::uint64_t started_at_ms_;
    std::shared_ptr<settings::Store> store_;
    mutable std::mutex observer_mutex_;
    settings::StoreObserver observer_;
};

}  // namespace orvanta::flow
