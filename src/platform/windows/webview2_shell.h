#pragma once
// The WebView2 shell: the Win32 window loop of the main thread, the four webview windows by
// label serving the embedded pages under the program's own origin, the page API, events,
// and the notification-area icon. Made, run and destroyed on the main thread (the thread
// that owns every window); the other members may be called from any thread as Shell says.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/shell.h"
#include "platform/windows/page_responder.h"
#include "platform/windows/page_view.h"
#include "platform/windows/webview2_runtime.h"

namespace orvanta::platform::windows_backend {

struct WebView2ShellConfig {
    WebView2Runtime runtime;
    std::filesystem::path user_data_folder;    // the views' own profile folder
    PageServing serving;                       // the page table and the security policy
    std::vector<std::string> preload_scripts;  // injected before the page API, in order
    std::set<std::string> windows;             // labels whose pages may call the native side
    Http* http = nullptr;                      // behind the pages' fetch
};

class WebView2Shell final : public Shell {
public:
    explicit WebView2Shell(WebView2ShellConfig config);
    // With views of another kind than WebView2 (the shell's tests); `config.runtime`,
    // `user_data_folder` and `serving` are then not used.
    WebView2Shell(WebView2ShellConfig config, std::unique_ptr<PageViewFactory> views);
    ~WebView2Shell() override;
    WebView2Shell(const WebView2Shell&) = delete;
    WebView2Shell& operator=(const WebView2Shell&) = delete;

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

    // The tray icon's balloon, for the notification facility; the error text when there is
    // no icon to show it from.
    std::optional<std::string> show_balloon(const std::string& title, const std::string& body);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform::windows_backend
