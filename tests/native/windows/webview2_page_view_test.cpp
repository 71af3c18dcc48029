// The WebView2 view of a shell window holds one reference to its controller, hands the
// window's size, focus and moves to it, closes it once when the window lets go, and then
// holds nothing: the controller's count is back where the creator left it.
#include <windows.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/com_object.h"
#include "platform/windows/webview2_page_view.h"

namespace orvanta::platform::windows_backend {
namespace {

// A controller that records what the view asks of it; everything else is not implemented.
class FakeController final : public ComObject<FakeController, ICoreWebView2Controller> {
public:
    RECT bounds{};
    int focus_moves = 0;
    int parent_moves = 0;
    int closes = 0;

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override {
        *out = bounds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT given) override {
        bounds = given;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(Opaque*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        if (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC) ++focus_moves;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(Opaque*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_GotFocus(Opaque*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_LostFocus(Opaque*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(Opaque*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        ++parent_moves;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        ++closes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
        *view = nullptr;
        return E_NOINTERFACE;
    }

private:
    friend class ComObject<FakeController, ICoreWebView2Controller>;
    ~FakeController() = default;
};

TEST(WebView2PageView, HoldsOneReferenceToItsControllerAndClosesItOnce) {
    auto* controller = new FakeController();  // the test's reference
    controller->AddRef();                      // the one the view takes over
    {
        WebView2PageView view{ComRef<ICoreWebView2Controller>(controller), ComRef<ICoreWebView2>()};
        view.resize(RECT{0, 0, 630, 90});
        view.focus();
        view.window_moved();
        view.post(L"{\"k\":\"event\"}");  // no view of its own here: nothing to call, no crash
        EXPECT_EQ(controller->bounds.right, 630);
        EXPECT_EQ(controller->bounds.bottom, 90);
        EXPECT_EQ(controller->focus_moves, 1);
        EXPECT_EQ(controller->parent_moves, 1);
        EXPECT_EQ(controller->closes, 0);
        EXPECT_EQ(controller->AddRef(), 3u);
        EXPECT_EQ(controller->Release(), 2u);
    }
    EXPECT_EQ(controller->closes, 1) << "closed when the window let go of its view";
    EXPECT_EQ(controller->Release(), 0u) << "and its reference released: only the test's was left";
}

// Without a usable runtime (none under wine) every view asked for is answered with none, at
// once, and later ones too: the windows stay without pages instead of waiting forever.
TEST(WebView2PageViews, WithoutAUsableRuntimeEveryViewIsAnsweredWithNone) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::filesystem::path cases[] = {
        L"C:\\no-such-runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll",  // no such file
        std::filesystem::path(system) / L"kernel32.dll",                      // no entry point
    };
    for (const auto& dll : cases) {
        SCOPED_TRACE(dll.string());
        WebView2Runtime runtime;
        runtime.dll = dll;
        WebView2PageViews views(runtime, std::filesystem::temp_directory_path() / L"orvanta-views-test", PageServing{});
        std::vector<bool> answers;
        PageViewRequest request;
        request.label = "toolbar";
        request.page = "toolbar.html";
        for (int i = 0; i < 2; ++i)
            views.create(nullptr, request, PageViewEvents{},
                         [&answers](std::unique_ptr<PageView> view) { answers.push_back(view != nullptr); });
        EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    }
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
