#pragma once
// The webview shell as the portable code sees it: the main loop, webview windows known by
// their label, events to pages, the page-command hook and the notification-area icon.
//
// Threads: every member may be called from any thread unless it says otherwise. Window,
// event and tray operations made off the main thread are carried out later on the main
// thread, in the order they were made; they never wait for it, so a caller may hold a lock.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace orvanta::platform {

// A window rectangle in physical pixels.
struct Bounds {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

enum class WindowKind {
    // toolbar and popup: undecorated, transparent, always on top, off the taskbar, never
    // takes the focus from the application the user works in.
    Overlay,
    // phrases: undecorated, transparent, always on top, off the taskbar, takes the focus
    // when it is shown focused.
    Picker,
    // settings: an ordinary decorated, resizable window that takes the focus.
    Ordinary,
};

struct WindowSpec {
    std::string label;   // "toolbar", "popup", "phrases", "settings"
    std::string page;    // page path with optional fragment, e.g. "settings.html#company"
    std::string title = "Orvanta";
    WindowKind kind = WindowKind::Overlay;
    double width = 0;    // inner size in logical (CSS) pixels
    double height = 0;
    double min_width = 0;   // 0: no minimum
    double min_height = 0;
    bool visible = false;   // shown (and, for Ordinary, focused) at once
    bool centered = false;  // centred on the primary monitor
};

// One `invoke` of a page. `window` is the label of the view whose message handler received
// the call: the shell knows it, the page never says it.
struct PageCall {
    std::string window;
    std::string command;
    nlohmann::json args = nlohmann::json::object();
};

// The one-shot answer of a page call: a value resolves the page's promise, an error string
// rejects it. Callable once, from any thread; dropped when the window is gone by then.
using PageAnswer = std::function<void(util::Result<nlohmann::json>)>;
using PageCommandHandler = std::function<void(PageCall call, PageAnswer answer)>;

struct TrayMenuEntry {
    enum class Kind { Item, Check, Separator };
    Kind kind = Kind::Item;
    std::string id;
    std::string text;
    bool checked = false;
};

enum class TrayIconEvent { LeftRelease, Other };

struct TraySpec {
    std::string tooltip;
    std::vector<TrayMenuEntry> menu;
    // Both called on the main thread.
    std::function<void(const std::string& id)> on_menu;
    std::function<void(TrayIconEvent)> on_icon;
};

enum class TrayResult { Created, NoIcon, Failed };

class Shell {
public:
    virtual ~Shell() = default;

    // Main loop. `run` is called on the main thread, runs `on_start` once when the loop
    // starts and returns the exit code of the first exit request.
    virtual int run(std::function<void()> on_start) = 0;
    virtual void post(std::function<void()> task) = 0;
    virtual void request_exit(int code) = 0;
    virtual bool on_main_thread() const = 0;

    // Windows. `create_window` claims the label at once (a second window with a label that
    // exists is refused with false) and builds the window on the main thread; from the main
    // thread the answer also says whether the window could be built.
    virtual bool create_window(const WindowSpec& spec) = 0;
    virtual bool has_window(const std::string& label) const = 0;
    virtual void show_no_activate(const std::string& label, Bounds bounds) = 0;
    // Shows, restores from minimised and gives the keyboard focus.
    virtual void show_focused(const std::string& label) = 0;
    virtual void show_focused_at(const std::string& label, Bounds bounds) = 0;
    virtual void hide(const std::string& label) = 0;
    virtual void move(const std::string& label, int x, int y) = 0;
    virtual void resize(const std::string& label, int w, int h) = 0;
    // On: the window may take the focus and takes it now. Off: it never takes it again.
    virtual void set_interactive(const std::string& label, bool on) = 0;
    virtual void set_title(const std::string& label, const std::string& title) = 0;
    // The window system's id of the window (an X11 window id here); absent when not built.
    virtual std::optional<std::uint64_t> native_id(const std::string& label) const = 0;
    // Called on the main thread with the new outer position whenever a window moves.
    virtual void on_window_moved(std::function<void(const std::string& label, int x, int y)> fn) = 0;
    // Called on the main thread after the window system asked to close a floating window
    // (Alt+F4, a window manager's close, WM_DELETE_WINDOW / WM_CLOSE). The shell has hidden
    // it (floating windows are never destroyed); what the program keeps about the window is
    // the handler's to clear, exactly as when its page closes it.
    virtual void on_window_closed(std::function<void(const std::string& label)> fn) = 0;

    // Events to pages: the payload reaches the page's listeners of `event`. False when the
    // window does not exist.
    virtual bool emit_to(const std::string& label, const std::string& event,
                         const nlohmann::json& payload) = 0;
    virtual void emit_all(const std::string& event, const nlohmann::json& payload) = 0;

    // Every page `invoke` goes to this handler (set once, before the first window).
    virtual void set_command_handler(PageCommandHandler handler) = 0;

    // The notification-area icon, created on the main thread. No tray host is not a failure.
    virtual TrayResult create_tray(const TraySpec& spec) = 0;
    virtual void set_tray_item_text(const std::string& id, const std::string& text) = 0;
    // Sets the mark without calling `on_menu`.
    virtual void set_tray_item_checked(const std::string& id, bool checked) = 0;
    virtual void set_tray_tooltip(const std::string& text) = 0;
};

}  // namespace orvanta::platform
