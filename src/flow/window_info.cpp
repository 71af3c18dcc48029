#include "flow/window_info.h"

#include <algorithm>

#include "flow/inspection.h"
#include "util/unicode.h"

namespace orvanta::flow {

namespace {

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string exe_name_from_path(std::string_view path) {
    const auto cut = path.find_last_of("\\/");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    std::string out;
    out.reserve(name.size());
    while (!name.empty()) {
        const auto d = util::decode_utf8(name);
        name.remove_prefix(d.length);
        util::append_utf8(out, is_control(d.scalar) ? util::replacement_character : d.scalar);
    }
    return out;
}

Rect fix_caret(Rect caret) {
    if (caret.w < 2) caret.w = 1;
    if (caret.h < 2) caret.h = 1;
    return caret;
}

bool is_console_class(std::string_view class_name) {
    return std::find(std::begin(CONSOLE_CLASSES), std::end(CONSOLE_CLASSES), class_name) !=
           std::end(CONSOLE_CLASSES);
}

bool is_editable_class(std::string_view class_name, std::uint32_t style) {
    const std::string c = ascii_upper(class_name);
    const bool matches = c == "EDIT" || c.find(".EDIT.") != std::string::npos ||
                         c.find("RICHEDIT") != std::string::npos;
    return matches && (style & ES_READONLY_STYLE) == 0;
}

bool is_password_edit(std::string_view class_name, std::uint32_t style) {
    return equals_ignoring_ascii_case(class_name, "Edit") && (style & ES_PASSWORD_STYLE) != 0;
}

namespace {

WindowInfo info_from(platform::Desktop& desktop, WindowId window, const platform::WindowFacts& facts) {
    WindowInfo info;
    info.window = window;
    info.own = facts.own_process;
    info.console = is_console_class(facts.class_name) || facts.terminal;
    info.exe = exe_name_from_path(facts.image_path);
    info.rect = facts.rect.value_or(Rect{});
    if (facts.caret) info.caret = fix_caret(*facts.caret);
    info.busy = desktop.user_state() != platform::UserState::normal;
    return info;
}

}  // namespace

WindowInfo window_info(platform::Desktop& desktop, WindowId window) {
    if (!window) return {};
    return info_from(desktop, window, desktop.window_facts(window));
}

WindowInfo window_info_without_caret(platform::Desktop& desktop, WindowId window) {
    if (!window) return {};
    return info_from(desktop, window, desktop.window_facts_without_caret(window));
}

WorkArea monitor_work_area(platform::Desktop& desktop, std::int32_t x, std::int32_t y) {
    const platform::MonitorFacts m = desktop.monitor_at(x, y);
    WorkArea area{m.left, m.top, m.width, m.height, 1.0};
    if (m.dpi && *m.dpi > 0) area.scale = *m.dpi / 96.0;
    return area;
}

Point cursor_pos(platform::Desktop& desktop) { return desktop.cursor_pos().value_or(Point{}); }

bool focused_is_editable_class(platform::Desktop& desktop) {
    const auto c = desktop.focused_control();
    return c && is_editable_class(c->class_name, c->style);
}

bool focused_is_password_edit(platform::Desktop& desktop) {
    const auto c = desktop.focused_control();
    return c && is_password_edit(c->class_name, c->style);
}

}  // namespace orvanta::flow
