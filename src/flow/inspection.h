#pragma once
// The shared rules about other applications: which executables are chat applications,
// matching an executable against the user's list of blocked applications, guessing
// whether a point in a chat window lies in its message input area, and the share of Han
// characters in a text. Pure functions of their arguments.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace orvanta::flow {

using platform::Rect;

// The known chat applications, compared with an exe name ignoring ASCII case.
inline constexpr std::array<std::string_view, 13> CHAT_APPS = {
    "weixin.exe", "wechat.exe",        "wxwork.exe",   "dingtalk.exe", "feishu.exe",
    "lark.exe",   "qq.exe",            "tim.exe",      "whatsapp.exe", "whatsapp.root.exe",
    "telegram.exe", "skype.exe",       "ms-teams.exe"};

// The store's `blockApps` when it holds nothing: consoles (where Ctrl+C interrupts), the
// remote desktop client and password managers, one per line.
inline constexpr std::string_view DEFAULT_BLOCK_APPS =
    "WindowsTerminal.exe\ncmd.exe\npowershell.exe\npwsh.exe\nconhost.exe\nmstsc.exe\n"
    "KeePass.exe\nKeePassXC.exe\n1Password.exe\nBitwarden.exe";

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool is_chat_app(std::string_view exe);

// exe is one of the list's lines (LF-separated, a CR before the LF dropped, each line
// trimmed of white space, compared ignoring ASCII case). An empty exe never matches.
bool exe_in_list(std::string_view list, std::string_view exe);

struct ChatGuess {
    bool input = false;       // the point lies in the chat's message input area
    std::string_view by;      // "caret" or "position"
    friend bool operator==(const ChatGuess&, const ChatGuess&) = default;
};

// For a chat application: does the point's height y in the window `rect` fall into the
// message input area, judged by the caret when it sits below the window's upper third,
// else by the position? No guess for other applications or a window without height.
std::optional<ChatGuess> chat_input_guess(std::string_view exe, const Rect& rect, std::int32_t y,
                                          const std::optional<Rect>& caret, double scale);

// Share of Han characters among the letters of a UTF-8 text; 0.0 without letters.
double han_ratio(std::string_view text);

// A float turned into i32: truncated toward zero, saturated at the limits, NaN as 0.
std::int32_t to_i32(double v);

}  // namespace orvanta::flow
