#pragma once
// The WebKitGTK shell: the GTK main loop, webview windows by label serving the embedded
// pages under our own scheme, the page API, events, and the notification-area icon.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "platform/shell.h"

namespace orvanta::platform::linux_backend {

struct PageAsset {
    std::string bytes;
    std::string content_type;
};

struct ShellConfig {
    std::string scheme = "ov";
    std::string host = "app";
    // Page bytes by table path ("/toolbar.html"); absent: not found.
    std::function<std::optional<PageAsset>(const std::string& path)> page;
    std::string security_policy;               // sent with every HTML answer
    std::vector<std::string> preload_scripts;  // injected before the page API, in order
    std::set<std::string> windows;             // labels whose pages may call the native side
    Http* http = nullptr;                      // behind the pages' fetch
};

class GtkShell final : public Shell {
public:
    explicit GtkShell(ShellConfig config);
    ~GtkShell() override;
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;

    int run(std::function<void()> on_start) override;
    void post(std::function<void()> task) override;
    void request_exit(int code) override;
    bool on_main_thread() const override;

    bool create_window(const WindowSpec& spec) override;
    bool has_window(const std::string& label) const override;
    void show_no_activate(const std::string& label, Bounds bounds) override;
    void show_focused(const std::string& label) override;
    void show_focused_at(const std::string& label, Bounds bounds) override;
    void hide(const std::string& label) override;
    void move(const std::string& label, int x, int y) override;
    void resize(const std::string& label, int w, int h) override;
    void set_interactive(const std::string& label, bool on) override;
    void set_title(const std::string& label, const std::string& title) override;
    std::optional<std::uint64_t> native_id(const std::string& label) const override;
    void on_window_moved(std::function<void(const std::string&, int, int)> fn) override;
    void on_window_closed(std::function<void(const std::string&)> fn) override;

    bool emit_to(const std::string& label, const std::string& event,
                 const nlohmann::json& payload) override;
    void emit_all(const std::string& event, const nlohmann::json& payload) override;
    void set_command_handler(PageCommandHandler handler) override;

    TrayResult create_tray(const TraySpec& spec) override;
    void set_tray_item_text(const std::string& id, const std::string& text) override;
    void set_tray_item_checked(const std::string& id, bool checked) override;
    void set_tray_tooltip(const std::string& text) override;

    // For the test control channel (main thread only).
    struct WindowState {
        std::string label;
        std::string uri;
        std::string title;
        bool visible = false;  // shown to the user (a parked window is not)
        bool mapped = false;
        bool focused = false;
        Bounds bounds;
    };
    std::vector<WindowState> window_states() const;
    // Runs `script` as the body of an async function in the window's page; `done` gets the
    // JSON text of the value, or an error.
    void evaluate(const std::string& label, const std::string& script,
                  std::function<void(util::Result<std::string>)> done);
    void choose_tray_item(const std::string& id);
    void click_tray_icon();  // as a left click released on the icon
    nlohmann::json tray_state() const;
    // Asks the window to close, as the window manager's close button does.
    void request_close(const std::string& label);
    // Loads any address in the window, past the navigation rule (to test the sender check).
    void load_unchecked(const std::string& label, const std::string& uri);
    // Delivers a page call as if `label`'s page had made it.
    void invoke_as(const std::string& label, PageCall call, PageAnswer answer);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform::linux_backend
