#include "platform/windows/wide.h"

#include "util/unicode.h"

namespace orvanta::platform::windows_backend {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");

std::wstring to_wide(std::string_view utf8) {
    const std::u16string units = util::utf8_to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string from_wide(std::wstring_view utf16) {
    const std::u16string units(utf16.begin(), utf16.end());
    return util::utf16_to_utf8(units);
}

}  // namespace orvanta::platform::windows_backend
