#pragma once
// Scripts of the WebView2 shell that the build embeds (see cmake/WindowsBackend.cmake).
#include <string_view>

namespace orvanta::platform::windows_backend {

// The page API (src/platform/linux/page_api.js, shared with the WebKitGTK shell): the body
// of a function of one parameter, `label`.
std::string_view page_api_js();
// Its channel over WebView2's messages (webview2_channel.js), run just before it.
std::string_view webview2_channel_js();

}  // namespace orvanta::platform::windows_backend
