#include "platform/windows/webview2_view.h"

#include <shlwapi.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/windows/environment_options.h"
#include "platform/windows/handles.h"
#include "platform/windows/webview2_events.h"
#include "platform/windows/webview2_handlers.h"
#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {

namespace {

// The runtime's own entry point, as the SDK's loader calls it: (always true, 0 installed /
// 1 fixed-version folder, user data folder, options, completion handler).
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(bool, int, PCWSTR, IUnknown*,
                                                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

std::string task_text(LPWSTR text) {
    TaskMemory<wchar_t> owned;
    *owned.out() = text;
    return text ? from_wide(text) : std::string();
}

HRESULT answer_request(ICoreWebView2Environment* environment, const PageServing& serving,
                       ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComRef<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.out())) || !request) return S_OK;
    LPWSTR uri = nullptr;
    if (FAILED(request->get_Uri(&uri))) return S_OK;
    const auto answer = answer_page_request(task_text(uri), serving);
    if (!answer) return S_OK;  // not ours: navigation there is refused anyway
    ComRef<IStream> body(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer->body.data()),
                                           static_cast<UINT>(answer->body.size())));
    ComRef<ICoreWebView2WebResourceResponse> response;
    const HRESULT hr = environment->CreateWebResourceResponse(body.get(), answer->status,
                                                              to_wide(answer->reason).c_str(),
                                                              to_wide(answer->headers).c_str(), response.out());
    if (FAILED(hr)) return hr;
    return args->put_Response(response.get());
}

HRESULT apply_settings(ICoreWebView2* view) {
    ComRef<ICoreWebView2Settings> settings;
    HRESULT hr = view->get_Settings(settings.out());
    if (FAILED(hr) || !settings) return FAILED(hr) ? hr : E_POINTER;
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
    return S_OK;
}

std::string js_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The floating windows are hidden between showings, yet their pages keep working there: the
// toolbar page measures itself on an animation frame before its window is placed, and it
// runs the background sync. Without these, the runtime treats a hidden or covered window's
// page as hidden and stops its frames.
constexpr std::wstring_view browser_arguments =
    L"--disable-features=CalculateNativeWinOcclusion --disable-backgrounding-occluded-windows "
    L"--disable-renderer-backgrounding";

}  // namespace

HRESULT create_environment(const WebView2Runtime& runtime, const std::wstring& user_data_folder,
                           std::function<void(HRESULT, ICoreWebView2Environment*)> done) {
    // Kept loaded for the life of the process: the views run on its code.
    HMODULE dll = LoadLibraryExW(runtime.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!dll) return HRESULT_FROM_WIN32(GetLastError());
    auto entry = reinterpret_cast<CreateEnvironmentInternal>(
        reinterpret_cast<void*>(GetProcAddress(dll, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!entry) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    ComRef<EnvironmentOptions> options(new EnvironmentOptions());
    options->put_AdditionalBrowserArguments(browser_arguments.data());
    ComRef<EnvironmentCompleted> handler(new EnvironmentCompleted(
        [done = std::move(done)](HRESULT result, ICoreWebView2Environment* environment) {
            done(result, environment);
            return S_OK;
        }));
    return entry(true, runtime.fixed_version ? 1 : 0, user_data_folder.c_str(),
                 static_cast<ICoreWebView2EnvironmentOptions*>(options.get()), handler.get());
}

WindowStyles window_styles(WindowKind kind) {
    switch (kind) {
        case WindowKind::Overlay:
            return {WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST};
        case WindowKind::Picker:
            return {WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST};
        case WindowKind::Ordinary:
            return {WS_OVERLAPPEDWINDOW, 0};
    }
    return {WS_OVERLAPPEDWINDOW, 0};
}

std::wstring own_pages_script(std::string_view page_api, std::string_view label,
                              const std::vector<std::string>& preloads) {
    std::string script = "(function () {\n'use strict';\nif (location.origin !== ";
    std::string origin(page_origin.substr(0, page_origin.size() - 1));
    script += js_string(origin) + " || window.top !== window) return;\n";
    for (const auto& preload : preloads) script += "(function () {\n" + preload + "\n})();\n";
    script += "(function (label) {\n";
    script += page_api;
    script += "\n})(" + js_string(label) + ");\n})();\n";
    return to_wide(script);
}

HRESULT configure_view(ICoreWebView2Environment* environment, ICoreWebView2Controller* controller,
                       const ViewSetup& setup) {
    if (!environment || !controller || !setup.serving) return E_POINTER;
    ComRef<ICoreWebView2Controller2> controller2;
    if (SUCCEEDED(controller->QueryInterface(ICoreWebView2Controller2::iid, controller2.out_void())) && controller2)
        controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});

    ComRef<ICoreWebView2> view;
    HRESULT hr = controller->get_CoreWebView2(view.out());
    if (FAILED(hr) || !view) return FAILED(hr) ? hr : E_POINTER;
    if (FAILED(hr = apply_settings(view.get()))) return hr;

    EventRegistrationToken token{};
    const std::wstring filter = to_wide(std::string(page_origin)) + L"*";
    if (FAILED(hr = view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL)))
        return hr;
    environment->AddRef();
    ComRef<ICoreWebView2Environment> held_environment(environment);
    auto environment_ref = std::make_shared<ComRef<ICoreWebView2Environment>>(std::move(held_environment));
    std::shared_ptr<const PageServing> serving = setup.serving;
    ComRef<WebResourceRequested> resources(new WebResourceRequested(
        [environment_ref, serving](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            return args ? answer_request(environment_ref->get(), *serving, args) : S_OK;
        }));
    if (FAILED(hr = view->add_WebResourceRequested(resources.get(), &token))) return hr;

    // The views show our pages only: any other top-level or frame navigation is cancelled.
    auto refuse_foreign = [](ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        const bool ours = SUCCEEDED(args->get_Uri(&uri)) && is_own_page(task_text(uri));
        if (!ours) args->put_Cancel(TRUE);
        return ours;
    };
    auto on_navigation = setup.on_navigation;
    ComRef<NavigationStarting> navigation(new NavigationStarting(
        [refuse_foreign, on_navigation](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            if (args && refuse_foreign(args) && on_navigation) on_navigation();
            return S_OK;
        }));
    if (FAILED(hr = view->add_NavigationStarting(navigation.get(), &token))) return hr;
    ComRef<NavigationStarting> frame_navigation(
        new NavigationStarting([refuse_foreign](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            if (args) refuse_foreign(args);
            return S_OK;
        }));
    if (FAILED(hr = view->add_FrameNavigationStarting(frame_navigation.get(), &token))) return hr;

    // Handled without a new view: the window is not opened.
    ComRef<NewWindowRequested> new_window(
        new NewWindowRequested([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            if (args) args->put_Handled(TRUE);
            return S_OK;
        }));
    if (FAILED(hr = view->add_NewWindowRequested(new_window.get(), &token))) return hr;

    auto on_message = setup.on_message;
    ComRef<WebMessageReceived> messages(new WebMessageReceived(
        [on_message](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            if (!args || !on_message) return S_OK;
            LPWSTR source = nullptr;
            if (FAILED(args->get_Source(&source))) return S_OK;
            const std::string source_text = task_text(source);
            LPWSTR text = nullptr;
            if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;  // only strings are page calls
            on_message(source_text, task_text(text));
            return S_OK;
        }));
    if (FAILED(hr = view->add_WebMessageReceived(messages.get(), &token))) return hr;

    // A page process that ends takes the page with it: the page is loaded again.
    ComRef<ProcessFailed> failed(new ProcessFailed([](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs*) {
        std::fputs("orvanta: a page process ended; reloading its page\n", stderr);
        if (sender) sender->Reload();
        return S_OK;
    }));
    if (FAILED(hr = view->add_ProcessFailed(failed.get(), &token))) return hr;

    ComRef<ScriptAdded> added(new ScriptAdded({}));
    if (FAILED(hr = view->AddScriptToExecuteOnDocumentCreated(setup.document_script.c_str(), added.get()))) return hr;
    const std::wstring url = to_wide(std::string(page_origin) + setup.page);
    return view->Navigate(url.c_str());
}

}  // namespace orvanta::platform::windows_backend
