#pragma once
// The program's WebView2 environment options: no extra browser arguments, the system's
// language, no minimum runtime version of our own, no single sign-on with the Windows
// account. Strings handed out are allocated with CoTaskMemAlloc, as the caller frees them.
#include <string>

#include "platform/windows/com_object.h"
#include "platform/windows/webview2_environment.h"

namespace orvanta::platform::windows_backend {

class EnvironmentOptions final : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions> {
public:
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

private:
    std::wstring arguments_;
    std::wstring language_;
    std::wstring target_version_;
    BOOL single_sign_on_ = FALSE;
};

// A copy of the text in memory from CoTaskMemAlloc; E_OUTOFMEMORY when there is none.
HRESULT task_string(const std::wstring& text, LPWSTR* out);

}  // namespace orvanta::platform::windows_backend
