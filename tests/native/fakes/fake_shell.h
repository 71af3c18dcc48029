/*
 * Keeps each window as a plain record in a map keyed by label; calls that change a window do
 * nothing when its label is unknown. Handlers given by the program are stored in public fields,
 * and a test plays the system by calling them directly or through helpers such as click_menu and
 * close_window. The mutex guards only the queue of posted tasks, so windows, events and tray must
 * be used by one thread at a time.
 */
#pragma once
// A scriptable stand-in for the webview shell: it records windows, their geometry and
// state, every emitted event, the tray, and runs posted tasks either at once or when the
// test calls run_posted().
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace orvanta::fakes {

class FakeShell : public platform::Shell {
public:
    struct Window {
        platform::WindowSpec spec;
        bool visible = false;
        bool focused = false;
        bool interactive = false;
        std::optional<platform::Bounds> bounds;
        std::string title;
        // Counts show_focused calls, also for a window that already has focus; set_interactive
        // gives focus without adding to it.
        int focus_requests = 0;
        std::uint64_t native_id = 0;
    };
    struct Emitted {
        std::string target;  // a label, or "*" for every window
        std::string event;
        nlohmann::json payload;
    };
    struct Tray {
        platform::TraySpec spec;
        std::map<std::string, std::string> texts;
        std::map<std::string, bool> checked;
        std::string tooltip;
    };

    // Scripting
    bool queue_posts = false;                      // true: posted tasks wait for run_posted()
    std::set<std::string> failing_windows;         // labels whose creation fails
    // Any value but Created is returned by create_tray as it is, and no tray is recorded.
    platform::TrayResult tray_result = platform::TrayResult::Created;
    // The answer of on_main_thread. No real thread is compared, so a test sets it to false to play
    // a call from elsewhere.
    bool main_thread = true;

    // Records
    std::map<std::string, Window> windows;
    // Closing a window does not take its label out of this list.
    std::vector<std::string> created_order;
    std::vector<Emitted> emitted;
    std::optional<Tray> tray;
    std::optional<int> exit_code;
    platform::PageCommandHandler command_handler;
    std::function<void(const std::string&, int, int)> moved_handler;
    std::function<void(const std::string&)> closed_handler;

    int run(std::function<void()> on_start) override {
        on_start();
        // Runs what on_start queued and then returns, without waiting for an exit request, so the
        // test gets control back.
        run_posted();
        return exit_code.value_or(0);
    }
    void post(std::function<void()> task) override {
        if (queue_posts) {
            std::lock_guard lock(mu_);
            posted_.push_back(std::move(task));
        } else {
            // The task runs inside post itself, so a task that posts another one nests instead of
            // queueing.
            task();
        }
    }
    void run_posted() {
        for (;;) {
            std::function<void()> task;
            {
                // The lock covers only taking the task out. The task runs unlocked because it may
                // call post, which locks the same non-recursive mutex. Tasks queued meanwhile run
                // in this same call.
                std::lock_guard lock(mu_);
                if (posted_.empty()) return;
                task = std::move(posted_.front());
                posted_.pop_front();
            }
            task();
        }
    }
    void request_exit(int code) override {
        // The first code wins; later requests change nothing.
        if (!exit_code) exit_code = code;
    }
    bool on_main_thread() const override { return main_thread; }

    bool create_window(const platform::WindowSpec& spec) override {
        // A label already in use is refused like a scripted failure, and the existing window keeps
        // its state.
        if (windows.count(spec.label) || failing_windows.count(spec.label)) return false;
        Window w;
        w.spec = spec;
        w.title = spec.title;
        w.visible = spec.visible;
        // Other kinds of window appear without taking focus, even when they start visible.
        w.focused = spec.visible && spec.kind == platform::WindowKind::Ordinary;
        // Counted before the insertion: the first window gets 0x1000, the second 0x1001.
        w.native_id = 0x1000 + windows.size();
        windows.emplace(spec.label, w);
        created_order.push_back(spec.label);
        return true;
    }
    bool has_window(const std::string& label) const override { return windows.count(label) > 0; }
    void show_no_activate(const std::string& label, platform::Bounds b) override {
        // Focus is left as it was: it is neither given nor taken away.
        if (auto* w = find(label)) { w->visible = true; w->bounds = b; }
    }
    void show_focused(const std::string& label) override {
        if (auto* w = find(label)) { w->visible = true; w->focused = true; ++w->focus_requests; }
    }
    void show_focused_at(const std::string& label, platform::Bounds b) override {
        if (auto* w = find(label)) { w->bounds = b; }
        show_focused(label);
    }
    void hide(const std::string& label) override {
        // The bounds stay, so a later show_focused finds the window where it was.
        if (auto* w = find(label)) { w->visible = false; w->focused = false; }
    }
    void move(const std::string& label, int x, int y) override {
        if (auto* w = find(label)) {
            // A window without bounds starts from the default ones; otherwise the size set earlier
            // survives the move.
            platform::Bounds b = w->bounds.value_or(platform::Bounds{});
            b.x = x; b.y = y; w->bounds = b;
        }
    }
    void resize(const std::string& label, int width, int height) override {
        if (auto* w = find(label)) {
            platform::Bounds b = w->bounds.value_or(platform::Bounds{});
            b.w = width; b.h = height; w->bounds = b;
        }
    }
    void set_interactive(const std::string& label, bool on) override {
        // Turning interaction off leaves the focus alone.
        if (auto* w = find(label)) { w->interactive = on; if (on) w->focused = true; }
    }
    void set_title(const std::string& label, const std::string& title) override {
        if (auto* w = find(label)) w->title = title;
    }
    std::optional<std::uint64_t> native_id(const std::string& label) const override {
        auto it = windows.find(label);
        if (it == windows.end()) return std::nullopt;
        return it->second.native_id;
    }
    void on_window_moved(std::function<void(const std::string&, int, int)> fn) override {
        moved_handler = std::move(fn);
    }
    void on_window_closed(std::function<void(const std::string&)> fn) override { closed_handler = std::move(fn); }

    bool emit_to(const std::string& label, const std::string& event,
                 const nlohmann::json& payload) override {
        // An event for an absent window is refused and not recorded, while emit_all adds one entry
        // however many windows exist.
        if (!windows.count(label)) return false;
        emitted.push_back({label, event, payload});
        return true;
    }
    void emit_all(const std::string& event, const nlohmann::json& payload) override {
        emitted.push_back({"*", event, payload});
    }
    void set_command_handler(platform::PageCommandHandler handler) override {
        command_handler = std::move(handler);
    }

    platform::TrayResult create_tray(const platform::TraySpec& spec) override {
        if (tray_result != platform::TrayResult::Created) return tray_result;
        Tray t;
        t.spec = spec;
        t.tooltip = spec.tooltip;
        for (const auto& e : spec.menu) {
            if (e.kind == platform::TrayMenuEntry::Kind::Separator) continue;
            t.texts[e.id] = e.text;
            t.checked[e.id] = e.checked;
        }
        tray = std::move(t);
        return platform::TrayResult::Created;
    }
    void set_tray_item_text(const std::string& id, const std::string& text) override {
        // The check keeps operator[] from adding an entry for an id the menu does not have.
        if (tray && tray->texts.count(id)) tray->texts[id] = text;
    }
    void set_tray_item_checked(const std::string& id, bool checked) override {
        if (tray && tray->checked.count(id)) tray->checked[id] = checked;
    }
    void set_tray_tooltip(const std::string& text) override {
        if (tray) tray->tooltip = text;
    }

    // Test helpers
    void click_menu(const std::string& id) {
        if (tray && tray->spec.on_menu) tray->spec.on_menu(id);
    }
    void tray_icon_event(platform::TrayIconEvent ev) {
        if (tray && tray->spec.on_icon) tray->spec.on_icon(ev);
    }
    // The close a window manager sends, as the real shell takes it: an ordinary window
    // (settings) is destroyed; a floating one is hidden and the close handler told.
    void close_window(const std::string& label) {
        auto* w = find(label);
        if (!w) return;
        if (w->spec.kind == platform::WindowKind::Ordinary) {
            // The erase ends the record w points to, so w must not be used after it. The close
            // handler is not called on this path.
            windows.erase(label);
            return;
        }
        hide(label);
        // The record is still in the map, already hidden, when the handler runs, so has_window
        // answers true there.
        if (closed_handler) closed_handler(label);
    }
    std::vector<Emitted> emitted_named(const std::string& event) const {
        std::vector<Emitted> out;
        for (const auto& e : emitted) if (e.event == event) out.push_back(e);
        return out;
    }

private:
    Window* find(const std::string& label) {
        auto it = windows.find(label);
        // The pointer stays good while other windows are added or removed, and ends when this one
        // is erased.
        return it == windows.end() ? nullptr : &it->second;
    }
    std::mutex mu_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace orvanta::fakes
