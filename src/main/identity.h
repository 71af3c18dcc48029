#pragma once
// Who the program is. The application identifier names the data folder and identifies the
// program to the notification service and the single-instance guard: it must never change
// from one version to the next, or the user's settings are no longer found.
#include <string_view>

namespace orvanta::main {

inline constexpr std::string_view product_name = "Orvanta";
inline constexpr std::string_view package_name = "orvanta";
inline constexpr std::string_view version = "0.3.0";
inline constexpr std::string_view app_identifier = "com.orvanta.desktop";
inline constexpr std::string_view short_description =
    "Orvanta 桌面版支持划词翻译、输入框翻译、回译核对与起草回复";

// The one argument with which the start-at-login entry starts the program.
inline constexpr std::string_view autostart_argument = "--autostart";

// The windows whose pages may call the program's commands and the shell's granted facilities.
inline constexpr std::string_view window_labels[] = {"phrases", "popup", "settings", "toolbar"};

}  // namespace orvanta::main
