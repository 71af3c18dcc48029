// The program's own WebView2 declarations against the runtime's vtable layout: every method
// the shell calls, and every one it implements, sits in the slot the runtime gives it (the
// slot numbers of the runtime's interface definitions, written out here on their own).
// Under wine no runtime calls these, so a method declared one slot off would only show on
// Windows, as a crash or a call of the wrong method.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/windows/webview2_controller.h"
#include "platform/windows/webview2_environment.h"
#include "platform/windows/webview2_events.h"

namespace orvanta::platform::windows_backend {
namespace {

// A pointer to a virtual member holds, in g++'s (Itanium) representation, one plus the
// method's byte offset in the vtable.
template <typename Method>
std::ptrdiff_t slot(Method method) {
    // The copy below fills exactly two words, so a compiler that represents member pointers at
    // another size must fail here rather than yield wrong slot numbers.
    static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2] = {};
    // Copying the bytes reads the representation without a cast, which the language doesn't offer
    // from a member pointer to an integer.
    std::memcpy(words, &method, sizeof method);
    // For a non-virtual method this word is the function's address, not an offset plus one, so the
    // division below would mean nothing. The check is EXPECT because gtest's ASSERT macros need a
    // function returning void.
    EXPECT_EQ(words[0] & 1u, 1u) << "not a virtual method";
    // With 8-byte pointers, the method in slot 3 lies at byte offset 24 and its word holds 25: (25
    // - 1) / 8 = 3.
    return static_cast<std::ptrdiff_t>((words[0] - 1) / sizeof(void*));
}

// The argument must be a qualified name, since & is put in front of it to form the member pointer.
// The expansion ends in a stream, so a caller can append more text with <<.
#define EXPECT_SLOT(method, number) EXPECT_EQ(slot(&method), number) << #method

TEST(WebView2Slots, TheMethodsTheShellCallsSitWhereTheRuntimeHasThem) {
    // Slots 0 to 2 belong to IUnknown (QueryInterface, AddRef, Release), so an interface's own
    // first method is in slot 3.
    EXPECT_SLOT(ICoreWebView2Environment::CreateCoreWebView2Controller, 3);
    EXPECT_SLOT(ICoreWebView2Environment::CreateWebResourceResponse, 4);

    EXPECT_SLOT(ICoreWebView2Controller::put_Bounds, 6);
    EXPECT_SLOT(ICoreWebView2Controller::MoveFocus, 12);
    EXPECT_SLOT(ICoreWebView2Controller::NotifyParentWindowPositionChanged, 23);
    EXPECT_SLOT(ICoreWebView2Controller::Close, 24);
    EXPECT_SLOT(ICoreWebView2Controller::get_CoreWebView2, 25);
    // A derived interface continues its base's numbering, so this slot lies beyond the 25 of
    // get_CoreWebView2 above. It depends on the base being declared in full.
    EXPECT_SLOT(ICoreWebView2Controller2::put_DefaultBackgroundColor, 27);

    EXPECT_SLOT(ICoreWebView2::get_Settings, 3);
    EXPECT_SLOT(ICoreWebView2::Navigate, 5);
    // The gaps between the numbers are slots too: a method the shell doesn't call still needs its
    // place in the declaration. Leaving out one between slots 7 and 17 would make
    // add_FrameNavigationStarting report 16, and shift all that follow.
    EXPECT_SLOT(ICoreWebView2::add_NavigationStarting, 7);
    EXPECT_SLOT(ICoreWebView2::add_FrameNavigationStarting, 17);
    EXPECT_SLOT(ICoreWebView2::add_ProcessFailed, 25);
    EXPECT_SLOT(ICoreWebView2::AddScriptToExecuteOnDocumentCreated, 27);
    EXPECT_SLOT(ICoreWebView2::Reload, 31);
    EXPECT_SLOT(ICoreWebView2::PostWebMessageAsString, 33);
    EXPECT_SLOT(ICoreWebView2::add_WebMessageReceived, 34);
    EXPECT_SLOT(ICoreWebView2::add_NewWindowRequested, 44);
    EXPECT_SLOT(ICoreWebView2::add_WebResourceRequested, 55);
    EXPECT_SLOT(ICoreWebView2::AddWebResourceRequestedFilter, 57);

    // Each property takes a getter and then a setter, so the setters fall on even slots: the first
    // pair is 3 and 4, the second 5 and 6.
    EXPECT_SLOT(ICoreWebView2Settings::put_IsScriptEnabled, 4);
    EXPECT_SLOT(ICoreWebView2Settings::put_IsWebMessageEnabled, 6);
    EXPECT_SLOT(ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled, 8);
    EXPECT_SLOT(ICoreWebView2Settings::put_IsStatusBarEnabled, 10);
    EXPECT_SLOT(ICoreWebView2Settings::put_AreDevToolsEnabled, 12);
    EXPECT_SLOT(ICoreWebView2Settings::put_AreDefaultContextMenusEnabled, 14);
    EXPECT_SLOT(ICoreWebView2Settings::put_AreHostObjectsAllowed, 16);
    EXPECT_SLOT(ICoreWebView2Settings::put_IsZoomControlEnabled, 18);
    EXPECT_SLOT(ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled, 20);

    EXPECT_SLOT(ICoreWebView2WebResourceRequestedEventArgs::get_Request, 3);
    EXPECT_SLOT(ICoreWebView2WebResourceRequestedEventArgs::put_Response, 5);
    EXPECT_SLOT(ICoreWebView2WebResourceRequest::get_Uri, 3);
    EXPECT_SLOT(ICoreWebView2WebMessageReceivedEventArgs::get_Source, 3);
    EXPECT_SLOT(ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString, 5);
    EXPECT_SLOT(ICoreWebView2NavigationStartingEventArgs::get_Uri, 3);
    EXPECT_SLOT(ICoreWebView2NavigationStartingEventArgs::put_Cancel, 8);
    EXPECT_SLOT(ICoreWebView2NewWindowRequestedEventArgs::put_Handled, 6);
}

TEST(WebView2Slots, TheMethodsTheProgramImplementsSitWhereTheRuntimeCallsThem) {
    // A handler interface adds a single method to IUnknown, and the runtime reaches it by slot
    // alone, whatever its name is here.
    EXPECT_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke, 3);
    EXPECT_SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke, 3);
    EXPECT_SLOT(ICoreWebView2WebResourceRequestedEventHandler::Invoke, 3);
    EXPECT_SLOT(ICoreWebView2WebMessageReceivedEventHandler::Invoke, 3);
    EXPECT_SLOT(ICoreWebView2NavigationStartingEventHandler::Invoke, 3);
    EXPECT_SLOT(ICoreWebView2NewWindowRequestedEventHandler::Invoke, 3);
    EXPECT_SLOT(ICoreWebView2ProcessFailedEventHandler::Invoke, 3);
    EXPECT_SLOT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke, 3);

    // These run from 3 to 10 without a gap, as an object handed to the runtime must fill every
    // slot it may call. Swapping a getter with its setter would leave the count right but the
    // calls wrong.
    EXPECT_SLOT(ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, 3);
    EXPECT_SLOT(ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments, 4);
    EXPECT_SLOT(ICoreWebView2EnvironmentOptions::get_Language, 5);
    EXPECT_SLOT(ICoreWebView2EnvironmentOptions::put_Language, 6);
    EXPECT_SLOT(ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion, 7);
    EXPECT_SLOT(ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion, 8);
    EXPECT_SLOT(ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount, 9);
    EXPECT_SLOT(ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount, 10);
    EXPECT_SLOT(IUnknown::Release, 2) << "the counting itself: slot 0 is QueryInterface";
}

TEST(WebView2Slots, ValuesPassedByValueHaveTheRuntimesSizes) {
    // A size that differs from the runtime's would change how an argument is passed, or let a
    // write through a pointer run past the variable.
    EXPECT_EQ(sizeof(COREWEBVIEW2_COLOR), 4u);
    EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT), 4u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON), 4u);
    // BOOL is a four-byte integer, unlike the one-byte C++ bool, so the two can't stand in for
    // each other in these signatures.
    EXPECT_EQ(sizeof(BOOL), 4u);
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
