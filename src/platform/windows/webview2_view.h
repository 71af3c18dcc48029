#pragma once
// One WebView2 view of the shell: the environment made from the runtime found without the
// SDK's loader, the window a view lives in (styles by kind), and the set-up of a new
// controller: transparent background, no browser extras, the pages served from the page
// table through the web-resource-requested event, the page API at document start on our
// own pages only, navigation away and new windows refused, and every page message handed
// on with the label of the view that received it.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/windows/page_responder.h"
#include "platform/windows/webview2_controller.h"
#include "platform/windows/webview2_environment.h"
#include "platform/windows/webview2_runtime.h"

namespace orvanta::platform::windows_backend {

// Starts creating the environment; `done` is called on this (single-threaded apartment)
// thread once the runtime answers. Fails at once when the runtime's DLL or its entry point
// cannot be had.
HRESULT create_environment(const WebView2Runtime& runtime, const std::wstring& user_data_folder,
                           std::function<void(HRESULT, ICoreWebView2Environment*)> done);

struct WindowStyles {
    DWORD style = 0;
    DWORD ex_style = 0;
};

// toolbar and popup: a popup window that never activates, off the taskbar, on top; the
// picker: a popup tool window, on top; settings: an ordinary overlapped window.
WindowStyles window_styles(WindowKind kind);

// The page API wrapped so that it runs only in a document of the program's origin (a frame
// or a page of any other origin never gets it): `(function (label) {...})(label)`. The
// preload scripts run before it, each in a function of its own.
std::wstring own_pages_script(std::string_view page_api, std::string_view label,
                              const std::vector<std::string>& preloads = {});

struct ViewSetup {
    std::string page;              // page path with optional fragment, e.g. "settings.html#company"
    std::wstring document_script;  // from own_pages_script
    std::shared_ptr<const PageServing> serving;
    // A text message the top document posted, with its address; the caller checks both.
    std::function<void(const std::string& source, const std::string& message)> on_message;
    // A navigation to a page of ours starts (a reload or a new page in the same view).
    std::function<void()> on_navigation;
};

// Configures a new controller of `environment` and navigates it to its page.
HRESULT configure_view(ICoreWebView2Environment* environment, ICoreWebView2Controller* controller,
                       const ViewSetup& setup);

}  // namespace orvanta::platform::windows_backend
