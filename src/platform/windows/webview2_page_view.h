#pragma once
// The shell's views on WebView2: one environment for the process (made from the installed
// runtime when the first view is asked for, with the views' own profile folder), and for
// each window a controller set up by configure_view. Views asked for while the environment
// is still being made wait for it; when it cannot be made, each of them is answered null.
#include <filesystem>
#include <memory>

#include "platform/windows/handles.h"
#include "platform/windows/page_responder.h"
#include "platform/windows/page_view.h"
#include "platform/windows/webview2_controller.h"
#include "platform/windows/webview2_runtime.h"

namespace orvanta::platform::windows_backend {

// One controller and its view, holding a reference to each; the controller is closed when
// the window's record lets go of the view.
class WebView2PageView final : public PageView {
public:
    WebView2PageView(ComRef<ICoreWebView2Controller> controller, ComRef<ICoreWebView2> view);
    ~WebView2PageView() override;
    WebView2PageView(const WebView2PageView&) = delete;
    WebView2PageView& operator=(const WebView2PageView&) = delete;

    void post(const std::wstring& message) override;
    void resize(const RECT& bounds) override;
    void focus() override;
    void window_moved() override;

private:
    ComRef<ICoreWebView2Controller> controller_;
    ComRef<ICoreWebView2> view_;
};

class WebView2PageViews final : public PageViewFactory {
public:
    WebView2PageViews(WebView2Runtime runtime, std::filesystem::path user_data_folder, PageServing serving);
    ~WebView2PageViews() override;
    WebView2PageViews(const WebView2PageViews&) = delete;
    WebView2PageViews& operator=(const WebView2PageViews&) = delete;

    void create(HWND parent, const PageViewRequest& request, PageViewEvents events, Ready ready) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvanta::platform::windows_backend
