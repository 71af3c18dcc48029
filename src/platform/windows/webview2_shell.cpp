// Placeholder of the WebView2 shell: every window operation is refused, the loop runs the
// start-up task and ends. The program stops before it is made (see main.cpp).
#include "platform/windows/webview2_shell.h"

namespace orvanta::platform::windows_backend {

struct WebView2Shell::Impl {
    WebView2ShellConfig config;
};

WebView2Shell::WebView2Shell(WebView2ShellConfig config) : impl_(std::make_unique<Impl>(Impl{std::move(config)})) {}
WebView2Shell::~WebView2Shell() = default;

int WebView2Shell::run(std::function<void()> on_start) {
    if (on_start) on_start();
    return 1;
}
void WebView2Shell::post(std::function<void()> task) {
    if (task) task();
}
void WebView2Shell::request_exit(int) {}
bool WebView2Shell::on_main_thread() const { return true; }
bool WebView2Shell::create_window(const WindowSpec&) { return false; }
bool WebView2Shell::has_window(const std::string&) const { return false; }
void WebView2Shell::show_no_activate(const std::string&, Bounds) {}
void WebView2Shell::show_focused(const std::string&) {}
void WebView2Shell::show_focused_at(const std::string&, Bounds) {}
void WebView2Shell::hide(const std::string&) {}
void WebView2Shell::move(const std::string&, int, int) {}
void WebView2Shell::resize(const std::string&, int, int) {}
void WebView2Shell::set_interactive(const std::string&, bool) {}
void WebView2Shell::set_title(const std::string&, const std::string&) {}
std::optional<std::uint64_t> WebView2Shell::native_id(const std::string&) const { return std::nullopt; }
void WebView2Shell::on_window_moved(std::function<void(const std::string&, int, int)>) {}
void WebView2Shell::on_window_closed(std::function<void(const std::string&)>) {}
bool WebView2Shell::emit_to(const std::string&, const std::string&, const nlohmann::json&) { return false; }
void WebView2Shell::emit_all(const std::string&, const nlohmann::json&) {}
void WebView2Shell::set_command_handler(PageCommandHandler) {}
TrayResult WebView2Shell::create_tray(const TraySpec&) { return TrayResult::Failed; }
void WebView2Shell::set_tray_item_text(const std::string&, const std::string&) {}
void WebView2Shell::set_tray_item_checked(const std::string&, bool) {}
void WebView2Shell::set_tray_tooltip(const std::string&) {}
std::optional<std::string> WebView2Shell::show_balloon(const std::string&, const std::string&) {
    return std::string("no notification icon");
}

}  // namespace orvanta::platform::windows_backend
