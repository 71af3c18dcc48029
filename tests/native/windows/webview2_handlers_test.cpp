// The WebView2 handlers the shell implements: each counts its references, answers only
// IUnknown and its own interface, forwards Invoke, and lets go of what its function holds
// at the last Release (the runtime's references are the only ones left once registered).
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/windows/webview2_handlers.h"
#include "platform/windows/webview2_view.h"
#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {
namespace {

// Takes COM handler objects through their whole life, then checks the script, window styles and
// settings that the view code produces. One templated routine serves every handler type: the first
// test hands it a factory for the handler's function and a lambda that calls Invoke with the
// arguments that type needs. The factory's function holds a shared_ptr and a counter, so the
// pointer's use count shows from outside whether the handler still keeps its function. The later
// tests call the code under test directly, and the settings test passes in a recording COM object
// that keeps each value put to it.
template <typename H, typename Interface>
void expect_handler_lifetime(typename H::Function make_call(std::shared_ptr<int> held, int* calls),
                             HRESULT (*invoke)(Interface*)) {
    auto held = std::make_shared<int>(0);
    int calls = 0;
    // The temporaries of this expression are gone when it ends, so two owners remain: the local
    // `held` and the copy inside the handler's function. The object starts with one reference, the
    // creator's.
    auto* handler = new H(make_call(held, &calls));
    EXPECT_EQ(held.use_count(), 2) << "the function keeps what it captured";

    Interface* as_interface = nullptr;
    // A successful query adds a reference, so the count is 2 here and 3 after the query for
    // IUnknown. ASSERT stops the routine on failure because the lines below call through the
    // pointer.
    ASSERT_EQ(handler->QueryInterface(Interface::iid, reinterpret_cast<void**>(&as_interface)), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(as_interface)) << "one identity";
    // A non-null start value makes the check below mean something: the failed query itself has to
    // write null, as COM asks.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(handler->QueryInterface(ICoreWebView2Deferral::iid, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    EXPECT_EQ(invoke(as_interface), S_OK);
    EXPECT_EQ(calls, 1);

    // Three references are out here: the creator's and one from each query. AddRef makes 4, and
    // the releases count down 3, 2, 1 whichever pointer they go through, since both interfaces
    // share one counter.
    EXPECT_EQ(as_interface->AddRef(), 4u);
    EXPECT_EQ(as_interface->Release(), 3u);
    EXPECT_EQ(unknown->Release(), 2u);
    EXPECT_EQ(as_interface->Release(), 1u);
    EXPECT_EQ(held.use_count(), 2);
    // After this call `handler`, `as_interface` and `unknown` all point at a deleted object; only
    // the locals may still be read.
    EXPECT_EQ(handler->Release(), 0u);
    EXPECT_EQ(held.use_count(), 1) << "the last Release deletes the handler and its function";
}

// The caller names Args, as in `counting<HRESULT, LPCWSTR>`. A pointer to this function has to
// match `H::Function make_call(...)` exactly, so a handler whose function signature changes stops
// compiling at its entry in the test below.
template <typename... Args>
std::function<HRESULT(Args...)> counting(std::shared_ptr<int> held, int* calls) {
    // `held` is copied and shares ownership, while `calls` stays a plain pointer, so the counter
    // has to outlive every handler that holds this function.
    return [held, calls](Args...) {
        ++*calls;
        return S_OK;
    };
}

TEST(WebView2Handlers, EveryHandlerCountsReferencesAndForwardsInvoke) {
    // The lambda captures nothing, which lets it convert to the plain function pointer the routine
    // takes. Null arguments will do because the counting function ignores what it is given.
    expect_handler_lifetime<EnvironmentCompleted, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        counting<HRESULT, ICoreWebView2Environment*>,
        [](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) { return h->Invoke(S_OK, nullptr); });
    expect_handler_lifetime<ControllerCompleted, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        counting<HRESULT, ICoreWebView2Controller*>,
        [](ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) { return h->Invoke(S_OK, nullptr); });
    expect_handler_lifetime<WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler>(
        counting<ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>,
        [](ICoreWebView2WebResourceRequestedEventHandler* h) { return h->Invoke(nullptr, nullptr); });
    expect_handler_lifetime<WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler>(
        counting<ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>,
        [](ICoreWebView2WebMessageReceivedEventHandler* h) { return h->Invoke(nullptr, nullptr); });
    expect_handler_lifetime<NavigationStarting, ICoreWebView2NavigationStartingEventHandler>(
        counting<ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>,
        [](ICoreWebView2NavigationStartingEventHandler* h) { return h->Invoke(nullptr, nullptr); });
    expect_handler_lifetime<NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler>(
        counting<ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>,
        [](ICoreWebView2NewWindowRequestedEventHandler* h) { return h->Invoke(nullptr, nullptr); });
    expect_handler_lifetime<ProcessFailed, ICoreWebView2ProcessFailedEventHandler>(
        counting<ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>,
        [](ICoreWebView2ProcessFailedEventHandler* h) { return h->Invoke(nullptr, nullptr); });
    expect_handler_lifetime<ScriptAdded, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        counting<HRESULT, LPCWSTR>,
        [](ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) { return h->Invoke(S_OK, L"1"); });
    expect_handler_lifetime<ScriptExecuted, ICoreWebView2ExecuteScriptCompletedHandler>(
        counting<HRESULT, LPCWSTR>,
        [](ICoreWebView2ExecuteScriptCompletedHandler* h) { return h->Invoke(S_OK, L"null"); });
}

TEST(WebView2Handlers, AHandlerWithoutAFunctionAnswersOk) {
    // The braces give an empty function. Calling an empty std::function throws, so Invoke has to
    // test for one before it forwards.
    auto* handler = new ControllerCompleted({});
    // E_FAIL goes in so that S_OK cannot be the argument handed back.
    EXPECT_EQ(handler->Invoke(E_FAIL, nullptr), S_OK);
    EXPECT_EQ(handler->Release(), 0u);
}

TEST(WebView2View, ThePageApiRunsOnlyInTopDocumentsOfTheProgramsOrigin) {
    // The label carries a quote and a line break, the two characters that would end a JavaScript
    // string literal early if they went in unescaped.
    const std::string script = from_wide(own_pages_script("window.OV_T = label;", "to\"ol\nbar"));
    const auto guard = script.find("if (location.origin !== \"https://orvanta.localhost\" || window.top !== window) return;");
    const auto api = script.find("window.OV_T = label;");
    // Both positions are checked before they are compared: npos is the largest size_t, so a
    // missing page API would still satisfy `guard < api`.
    ASSERT_NE(guard, std::string::npos) << script;
    ASSERT_NE(api, std::string::npos);
    EXPECT_LT(guard, api) << "the guard comes before the page API";
    EXPECT_NE(script.find("})(\"to\\\"ol\\u000abar\");"), std::string::npos) << "the label is a quoted literal: " << script;
}

TEST(WebView2View, FloatingWindowsNeverActivateAndStayOffTheTaskbar) {
    const WindowStyles overlay = window_styles(WindowKind::Overlay);
    // Comparing with the whole mask requires all three bits; a test for non-zero would pass with
    // one of them.
    EXPECT_EQ(overlay.ex_style & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              static_cast<DWORD>(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
    EXPECT_EQ(overlay.style & WS_CAPTION, 0u);
    const WindowStyles picker = window_styles(WindowKind::Picker);
    EXPECT_EQ(picker.ex_style & WS_EX_NOACTIVATE, 0u) << "the picker takes the focus when shown focused";
    EXPECT_NE(picker.ex_style & WS_EX_TOOLWINDOW, 0u);
    // Taking WS_POPUP out of the mask leaves the caption, system menu, sizing frame and box bits,
    // so the picker may or may not be a popup but has none of these.
    EXPECT_EQ(picker.style & 0x80CF0000u & ~static_cast<DWORD>(WS_POPUP), 0u);
}

// Records what a view's settings were set to.
class RecordingSettings final : public ComObject<RecordingSettings, ICoreWebView2Settings> {
public:
    // Keyed by the setting's name without `put_`; a second put of the same setting replaces the
    // first.
    std::map<std::string, BOOL> put;
// `#name` turns the macro argument into the map key, so `put_IsScriptEnabled(TRUE)` stores
// {"IsScriptEnabled", TRUE}.
#define OV_SETTING(name)                                                          \
    HRESULT STDMETHODCALLTYPE get_##name(BOOL*) override { return E_NOTIMPL; } \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL on) override {                   \
        put[#name] = on;                                                        \
        return S_OK;                                                            \
    }
    OV_SETTING(IsScriptEnabled)
    OV_SETTING(IsWebMessageEnabled)
    OV_SETTING(AreDefaultScriptDialogsEnabled)
    OV_SETTING(IsStatusBarEnabled)
    OV_SETTING(AreDevToolsEnabled)
    OV_SETTING(AreDefaultContextMenusEnabled)
    OV_SETTING(AreHostObjectsAllowed)
    OV_SETTING(IsZoomControlEnabled)
    OV_SETTING(IsBuiltInErrorPageEnabled)
#undef OV_SETTING

private:
    // The private destructor leaves deletion to the base's Release and keeps the object off the
    // stack; the base needs friendship to reach it.
    friend class ComObject<RecordingSettings, ICoreWebView2Settings>;
    ~RecordingSettings() = default;
};

TEST(WebView2View, OnlyTheSettingsWindowKeepsTheContextMenuOfItsTextFields) {
    for (const bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "floating" : "settings");
        auto* settings = new RecordingSettings();
        ASSERT_EQ(apply_view_settings(settings, floating), S_OK);
        // The whole map is compared, so a setting left untouched fails the test just as a wrong
        // value or an extra setting does.
        const std::map<std::string, BOOL> expected = {
            {"IsScriptEnabled", TRUE},
            {"IsWebMessageEnabled", TRUE},
            {"AreDefaultScriptDialogsEnabled", FALSE},
            {"IsStatusBarEnabled", FALSE},
            {"AreDevToolsEnabled", FALSE},
            {"AreDefaultContextMenusEnabled", floating ? FALSE : TRUE},  // cut, copy, paste in a key field
            {"AreHostObjectsAllowed", FALSE},
            {"IsZoomControlEnabled", FALSE},
            {"IsBuiltInErrorPageEnabled", FALSE},
        };
        EXPECT_EQ(settings->put, expected);
        // Zero shows that apply_view_settings kept no reference of its own.
        EXPECT_EQ(settings->Release(), 0u);
    }
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
