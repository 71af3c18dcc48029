#pragma once
// The web view inside one of the shell's windows, as the shell uses it: it shows a page of
// the program, carries text messages to the page, follows the window's size and goes when
// the window goes. WebView2 is the real one (webview2_page_view.h); the shell's tests run
// the real windows with a stand-in, since no WebView2 runtime exists under wine.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace orvanta::platform::windows_backend {

class PageView {
public:
    virtual ~PageView() = default;  // closes the view
    // Hands text to the page's "message" listeners (the page API's channel).
    virtual void post(const std::wstring& message) = 0;
    // The view's bounds inside its window's client area, in physical pixels.
    virtual void resize(const RECT& bounds) = 0;
    // Gives the keyboard focus to the page (its window has just taken the focus).
    virtual void focus() = 0;
    // Its window moved on the screen (the view's own pop-ups, such as a select's list, open
    // where the window now is).
    virtual void window_moved() = 0;
};

// What a view reports, on the main thread. The shell binds each to the window it made the
// view for, so a message is known by the view that received it, never by what it says.
struct PageViewEvents {
    // A text message the document posted, with the document's address.
    std::function<void(const std::string& source, const std::string& message)> on_message;
    // The view starts a new document of ours (a reload or an in-page navigation).
    std::function<void()> on_navigation;
};

struct PageViewRequest {
    std::string label;
    std::string page;              // page path with optional fragment, e.g. "settings.html#company"
    std::wstring document_script;  // run at document start (own_pages_script)
};

// Makes views. `ready` is called once on the main thread, with the view or with null when
// it could not be made; the parent window may be gone by then (the shell checks).
class PageViewFactory {
public:
    virtual ~PageViewFactory() = default;
    using Ready = std::function<void(std::unique_ptr<PageView>)>;
    virtual void create(HWND parent, const PageViewRequest& request, PageViewEvents events, Ready ready) = 0;
};

}  // namespace orvanta::platform::windows_backend
