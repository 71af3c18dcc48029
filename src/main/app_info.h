#pragma once
// `app_info`: what the pages may learn about the running program.
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvanta::main {

// The operating system this build runs on, as `app_info` names it.
std::string_view os_name();

// {"os": os_name(), "permissions": [], "version": the program's version}.
nlohmann::json app_info();

}  // namespace orvanta::main
