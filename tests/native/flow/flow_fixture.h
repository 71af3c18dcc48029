#pragma once
// A Flow wired to fakes of every platform service: a desktop with windows and monitors, an
// accessibility layer, a clipboard with a target application behind it, the shell with the
// three floating windows, the mouse hook's state and a store in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_accessibility.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_target_app.h"
#include "flow/clipboard_ops.h"
#include "flow/flow.h"
#include "flow/mouse_hook.h"

namespace orvanta::flow::testing_support {

inline constexpr WindowId chat_window{0x51};
inline constexpr WindowId editor_window{0x52};
inline constexpr WindowId terminal_window{0x53};
inline constexpr WindowId own_window{0x54};

class FlowFixture : public ::testing::Test {
public:
    FlowFixture() {
        store = settings::Store::load("/data", files, protector);
        hook.set_up(channel);
        for (const char* label : {"toolbar", "popup", "phrases"}) shell.create_window({label, std::string(label) + ".html"});
        desktop.add_monitor({{0, 0, 1920, 1080}, {0, 0, 1920, 1040, 96.0}});
        desktop.add_window(chat_window, facts("C:\\Apps\\WeChat.exe", {100, 50, 1000, 800}));
        desktop.add_window(editor_window, facts("/usr/bin/mousepad", {1200, 50, 600, 600}));
        auto terminal = facts("/usr/bin/xterm", {0, 900, 400, 100});
        terminal.terminal = true;
        desktop.add_window(terminal_window, terminal);
        auto own = facts("/usr/bin/orvanta", {1500, 900, 100, 50});
        own.own_process = true;
        desktop.add_window(own_window, own);
        desktop.bring_to_front(editor_window);
        desktop.set_cursor(platform::Point{500, 500});
        accessibility.set_facts(std::nullopt);
        FlowServices services{shell, desktop, accessibility, ops, clock, &hook,
                              [this](std::string_view line) { debug_lines.emplace_back(line); },
                              [this] { ++settings_opened; }};
        flow = std::make_shared<Flow>(std::move(services), channel, store);
    }

    static platform::WindowFacts facts(std::string path, Rect rect) {
        platform::WindowFacts f;
        f.image_path = std::move(path);
        f.class_name = "Window";
        f.rect = rect;
        return f;
    }

    // The main screen is 1920 × 1080 at scale 1 (work area 1920 × 1040); further monitors
    // of 1920 × 1080 physical pixels sit to its right.
    void add_monitor_at(std::int32_t left, double scale) {
        desktop.add_monitor({{left, 0, 1920, 1080}, {left, 0, 1920, 1040, scale * 96.0}});
    }

    // The focused element: editable or not, with a selection (absent: no text selection).
    void focus(bool editable, std::optional<std::string> selected, bool password = false) {
        platform::FocusedFacts f;
        f.password = password;
        f.control_type = editable ? platform::control_type::edit : platform::control_type::text;
        f.value = editable ? platform::ValueState::writable : platform::ValueState::absent;
        if (selected) f.selection = std::vector<std::string>{*selected};
        accessibility.set_facts(f);
    }

    std::vector<fakes::FakeShell::Emitted> events(const std::string& name) const { return shell.emitted_named(name); }

    fakes::FakeClock clock;
    fakes::FakeDesktop desktop{&clock};
    fakes::FakeAccessibility accessibility;
    fakes::FakeClipboard clipboard;
    fakes::FakeShell shell;
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    ClipboardOps ops{clipboard, desktop, accessibility, clock};
    MouseHook hook{desktop, nullptr};
    HookSender channel = std::make_shared<HookChannel>();
    std::shared_ptr<settings::Store> store;
    std::shared_ptr<Flow> flow;
    std::vector<std::string> debug_lines;
    int settings_opened = 0;
};

}  // namespace orvanta::flow::testing_support
