#pragma once
// The toolbar request: Flow::show_toolbar decides whether the floating toolbar is offered
// for the foreground application's selection and with which buttons. These are its rules
// on their own, for its callers and tests.
#include <optional>
#include <string_view>

namespace orvanta::flow {

inline constexpr std::string_view READER = "reader";
inline constexpr std::string_view WRITER = "writer";

// Writer buttons only in an input field, for a user whose own language is Chinese, on a
// text that is mostly Chinese (Han share above 0.3). Without a text: writer in an input field.
std::string_view toolbar_mode(bool input_field, std::optional<std::string_view> text, std::string_view incoming_target);

// The user's own language (incomingTarget) is a Chinese variant.
bool is_chinese_target(std::string_view incoming_target);

}  // namespace orvanta::flow
