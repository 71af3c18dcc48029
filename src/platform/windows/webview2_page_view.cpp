#include "platform/windows/webview2_page_view.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/handles.h"
#include "platform/windows/webview2_handlers.h"
#include "platform/windows/webview2_view.h"

namespace orvanta::platform::windows_backend {
namespace {

void report(const char* what, HRESULT hr) {
    std::fprintf(stderr, "orvanta: %s (0x%08lx)\n", what, static_cast<unsigned long>(hr));
}

}  // namespace

WebView2PageView::WebView2PageView(ComRef<ICoreWebView2Controller> controller, ComRef<ICoreWebView2> view)
    : controller_(std::move(controller)), view_(std::move(view)) {}

WebView2PageView::~WebView2PageView() {
    if (controller_) controller_->Close();
}

void WebView2PageView::post(const std::wstring& message) {
    if (view_) view_->PostWebMessageAsString(message.c_str());
}

void WebView2PageView::resize(const RECT& bounds) {
    if (controller_) controller_->put_Bounds(bounds);
}

void WebView2PageView::focus() {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebView2PageView::window_moved() {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
}

struct WebView2PageViews::State : std::enable_shared_from_this<State> {
    struct Waiting {
        HWND parent = nullptr;
        PageViewRequest request;
        PageViewEvents events;
        Ready ready;
    };

    WebView2Runtime runtime;
    std::wstring user_data_folder;
    std::shared_ptr<const PageServing> serving;
    ComRef<ICoreWebView2Environment> environment;
    bool starting = false;
    bool failed = false;
    std::vector<Waiting> waiting;

    void start_environment() {
        starting = true;
        std::weak_ptr<State> weak = shared_from_this();
        const HRESULT hr = create_environment(runtime, user_data_folder, [weak](HRESULT result, ICoreWebView2Environment* made) {
            if (auto self = weak.lock()) self->environment_made(result, made);
        });
        if (FAILED(hr)) environment_made(hr, nullptr);
    }

    void environment_made(HRESULT result, ICoreWebView2Environment* made) {
        if (environment || failed) return;  // answered already (a failed start, then a late call)
        if (SUCCEEDED(result) && made) {
            made->AddRef();
            environment = ComRef<ICoreWebView2Environment>(made);
        } else {
            failed = true;
            report("the WebView2 environment could not be made", FAILED(result) ? result : E_POINTER);
        }
        auto queued = std::move(waiting);
        waiting.clear();
        for (auto& w : queued) make_view(std::move(w));
    }

    void make_view(Waiting w) {
        if (!environment) {
            w.ready(nullptr);
            return;
        }
        std::weak_ptr<State> weak = shared_from_this();
        auto shared = std::make_shared<Waiting>(std::move(w));
        ComRef<ControllerCompleted> handler(
            new ControllerCompleted([weak, shared](HRESULT result, ICoreWebView2Controller* controller) {
                auto self = weak.lock();
                if (!self) return S_OK;
                self->controller_made(*shared, result, controller);
                return S_OK;
            }));
        const HRESULT hr = environment->CreateCoreWebView2Controller(shared->parent, handler.get());
        if (FAILED(hr)) {
            report("a page view could not be made", hr);
            shared->ready(nullptr);
        }
    }

    void controller_made(Waiting& w, HRESULT result, ICoreWebView2Controller* made) {
        if (FAILED(result) || !made) {
            report("a page view could not be made", FAILED(result) ? result : E_POINTER);
            w.ready(nullptr);
            return;
        }
        made->AddRef();
        ComRef<ICoreWebView2Controller> controller(made);
        ComRef<ICoreWebView2> view;
        HRESULT hr = controller->get_CoreWebView2(view.out());
        if (SUCCEEDED(hr) && view) {
            ViewSetup setup;
            setup.page = w.request.page;
            setup.document_script = w.request.document_script;
            setup.serving = serving;
            setup.on_message = w.events.on_message;
            setup.on_navigation = w.events.on_navigation;
            hr = configure_view(environment.get(), controller.get(), setup);
        }
        auto page_view = std::make_unique<WebView2PageView>(std::move(controller), std::move(view));
        if (FAILED(hr)) {
            report("a page view could not be set up", hr);
            w.ready(nullptr);  // the view goes and closes its controller
            return;
        }
        w.ready(std::move(page_view));
    }
};

WebView2PageViews::WebView2PageViews(WebView2Runtime runtime, std::filesystem::path user_data_folder, PageServing serving)
    : state_(std::make_shared<State>()) {
    state_->runtime = std::move(runtime);
    state_->user_data_folder = user_data_folder.native();
    state_->serving = std::make_shared<const PageServing>(std::move(serving));
}

WebView2PageViews::~WebView2PageViews() = default;

void WebView2PageViews::create(HWND parent, const PageViewRequest& request, PageViewEvents events, Ready ready) {
    State::Waiting w{parent, request, std::move(events), std::move(ready)};
    if (state_->environment || state_->failed) {
        state_->make_view(std::move(w));
        return;
    }
    state_->waiting.push_back(std::move(w));
    if (!state_->starting) state_->start_environment();
}

}  // namespace orvanta::platform::windows_backend
