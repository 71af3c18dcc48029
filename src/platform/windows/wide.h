#pragma once
// Text at the Win32 boundary: the program's UTF-8 strings to and from the system's UTF-16
// (wchar_t is 16 bits on Windows). Broken input becomes U+FFFD, never an error.
#include <string>
#include <string_view>

namespace orvanta::platform::windows_backend {

std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view utf16);

}  // namespace orvanta::platform::windows_backend
