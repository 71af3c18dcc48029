#pragma once
// Scripts of the shell's own that the build embeds (see cmake/LinuxBackend.cmake).
#include <string_view>

namespace orvanta::platform::linux_backend {

// The page API (page_api.js): the body of a function of one parameter, `label`.
std::string_view page_api_js();

}  // namespace orvanta::platform::linux_backend
