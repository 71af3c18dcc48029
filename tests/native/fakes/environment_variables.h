#pragma once
// Setting and removing environment variables of the test process, on POSIX and Windows.
#include <cstdlib>

namespace orvanta::fakes {

inline void set_variable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void unset_variable(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");  // an empty value removes the variable on Windows
#else
    ::unsetenv(name);
#endif
}

// Windows keeps no variable with an empty value: setting one removes it.
#ifdef _WIN32
inline constexpr bool empty_variables_exist = false;
#else
inline constexpr bool empty_variables_exist = true;
#endif

}  // namespace orvanta::fakes
