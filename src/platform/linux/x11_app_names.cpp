#include "platform/linux/x11_app_names.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvanta::platform::linux_backend {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// Linux names (image, WM_CLASS instance or class, lower case) of the applications that
// the lists name by their Windows file name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> KNOWN = {{
    {"wechat", "wechat.exe"},
    {"weixin", "weixin.exe"},
    {"wxwork", "wxwork.exe"},
    {"dingtalk", "dingtalk.exe"},
    {"com.alibabainc.dingtalk", "dingtalk.exe"},
    {"feishu", "feishu.exe"},
    {"bytedance-feishu", "feishu.exe"},
    {"lark", "lark.exe"},
    {"qq", "qq.exe"},
    {"linuxqq", "qq.exe"},
    {"tim", "tim.exe"},
    {"whatsapp", "whatsapp.exe"},
    {"whatsapp-for-linux", "whatsapp.exe"},
    {"whatsdesk", "whatsapp.exe"},
    {"telegram", "telegram.exe"},
    {"telegram-desktop", "telegram.exe"},
    {"telegramdesktop", "telegram.exe"},
    {"skype", "skype.exe"},
    {"skypeforlinux", "skype.exe"},
    {"teams", "ms-teams.exe"},
    {"teams-for-linux", "ms-teams.exe"},
    {"keepassxc", "KeePassXC.exe"},
    {"bitwarden", "Bitwarden.exe"},
    {"1password", "1Password.exe"},
}};

constexpr std::array<std::string_view, 16> TERMINALS = {
    "xterm", "uxterm", "gnome-terminal-server", "gnome-terminal", "konsole", "xfce4-terminal",
    "mate-terminal", "lxterminal", "terminator", "tilix", "alacritty", "kitty",
    "urxvt", "rxvt", "st", "foot"};

std::string_view known(std::string_view name) {
    const std::string l = lower(name);
    for (const auto& [linux_name, list_name] : KNOWN)
        if (l == linux_name) return list_name;
    return {};
}

}  // namespace

std::string list_name_for(std::string_view image_name, std::string_view wm_instance, std::string_view wm_class) {
    for (std::string_view n : {image_name, wm_instance, wm_class})
        if (auto k = known(n); !k.empty()) return std::string(k);
    return std::string(image_name);
}

bool is_terminal(std::string_view image_name, std::string_view wm_instance, std::string_view wm_class) {
    for (std::string_view n : {image_name, wm_instance, wm_class}) {
        const std::string l = lower(n);
        if (std::find(TERMINALS.begin(), TERMINALS.end(), l) != TERMINALS.end()) return true;
    }
    return false;
}

}  // namespace orvanta::platform::linux_backend
