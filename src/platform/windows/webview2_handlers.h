#pragma once
// The event and completion handlers the shell hands to WebView2: one COM object per
// registration, forwarding Invoke to a function. The runtime holds its own references and
// releases them when the registration ends or the view closes; what the function captured
// goes with the last Release.
#include <functional>
#include <utility>

#include "platform/windows/com_object.h"
#include "platform/windows/webview2_environment.h"
#include "platform/windows/webview2_events.h"

namespace orvanta::platform::windows_backend {

template <typename Interface, typename... Args>
class Handler final : public ComObject<Handler<Interface, Args...>, Interface> {
public:
    using Function = std::function<HRESULT(Args...)>;
    explicit Handler(Function fn) : fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_ ? fn_(args...) : S_OK; }

private:
    friend class ComObject<Handler<Interface, Args...>, Interface>;
    ~Handler() = default;
    Function fn_;
};

using EnvironmentCompleted =
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted =
    Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using WebResourceRequested =
    Handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using WebMessageReceived =
    Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using NavigationStarting =
    Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequested =
    Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using ProcessFailed =
    Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using ScriptAdded = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using ScriptExecuted = Handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;

}  // namespace orvanta::platform::windows_backend
