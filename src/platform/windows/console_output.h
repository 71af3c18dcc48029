#pragma once
// The standard error stream of a GUI-subsystem program: the handle it inherited (a pipe or
// file when started with redirection), else the console of the program that started it.
#include <string_view>

namespace orvanta::platform::windows_backend {

// Writes UTF-8 text to standard error: as UTF-16 to a console, as the bytes otherwise.
void write_standard_error(std::string_view utf8);

}  // namespace orvanta::platform::windows_backend
