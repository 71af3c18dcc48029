#include "main/settings_window.h"

#include "main/identity.h"

namespace orvanta::main {
namespace {

bool ascii_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string settings_page_address(const std::optional<std::string>& page) {
    std::string address = "settings.html";
    if (!page) return address;
    address += '#';
    for (char c : *page)
        if (ascii_alnum(c)) address += c;
    return address;
}

platform::WindowSpec settings_window_spec(const std::optional<std::string>& page) {
    platform::WindowSpec spec;
    spec.label = std::string(settings_label);
    spec.page = settings_page_address(page);
    spec.title = std::string(product_name);
    spec.kind = platform::WindowKind::Ordinary;
    spec.width = 900;
    spec.height = 640;
    spec.min_width = 720;
    spec.min_height = 460;
    spec.visible = true;
    spec.centered = true;
    return spec;
}

void show_settings_window(platform::Shell& shell, const std::optional<std::string>& page) {
    const std::string label(settings_label);
    if (shell.has_window(label)) {
        if (page) shell.emit_to(label, std::string(settings_page_event), nlohmann::json(*page));
        shell.show_focused(label);
        return;
    }
    // A creation that fails (or loses the race to another caller) is ignored: the shell keeps
    // one window per label.
    (void)shell.create_window(settings_window_spec(page));
}

}  // namespace orvanta::main
