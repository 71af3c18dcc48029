// Every road into or out of another application's field refuses a password field, and
// refuses it before anything touches the clipboard or sends a key. A password field is
// known by the platform's own notion: on Windows a classic password box (or UI Automation's
// IsPassword), on X11, which has no classic controls, only through the accessibility layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flow/clipboard_ops.h"
#include "flow/hotkey_actions.h"
#include "flow/inspection.h"
#include "flow/key_hook.h"
#include "flow/replace.h"
#include "flow/uia_probe.h"
#include "flow/window_info.h"
#include "flow_fixture.h"

namespace orvanta::flow {
namespace {

using testing_support::editor_window;

class PasswordRefusal : public testing_support::FlowFixture {
public:
    PasswordRefusal() : app(clock, desktop, clipboard) {}

    // The target's field holds a secret with all of it selected, the popup and the phrase
    // picker are open for it, and the user's clipboard holds their own text.
    void arrange() {
        app.set_text("hunter2", 0, 7);
        desktop.bring_to_front(editor_window);
        flow->show_popup_at(1300, 300, false, editor_window);
        flow->open_phrases(PhraseArmed::hotkey);
        desktop.bring_to_front(editor_window);
        clipboard.external_write_text("user clipboard");
        shell.emitted.clear();
    }

    fakes::FakeTargetApp app;
};

TEST_F(PasswordRefusal, EveryCommandOnEveryPlatform) {
    struct Platform {
        const char* name;
        std::function<void(PasswordRefusal&)> focus_password;
    };
    const Platform platforms[] = {
        // Windows: the classic box is refused before the accessibility layer is asked, so
        // it holds even on a thread without a client.
        {"classic password box",
         [](PasswordRefusal& f) {
             f.desktop.set_focused_control(platform::FocusedControl{"Edit", ES_PASSWORD_STYLE});
             f.accessibility.set_client(false);
         }},
        // X11 (and UI Automation's IsPassword on Windows): no classic control at all; the
        // accessibility layer's element, which is the application's box, is a password field.
        {"accessibility password element without a classic control",
         [](PasswordRefusal& f) {
             f.desktop.set_focused_control(std::nullopt);
             f.accessibility.set_client(true);
             f.accessibility.bind_text_box(&f.app, true);
             f.focus(true, std::string("hunter2"), true);
         }},
    };

    using Answer = util::Result<nlohmann::json>;
    auto error_of = [](const Answer& a) { return a ? std::string("ok") : a.error; };
    struct Command {
        const char* name;
        std::function<std::string(PasswordRefusal&)> run;  // the answer, as the page would see it
        std::string refused;
    };
    const Command commands[] = {
        {"paste_text", [](PasswordRefusal& f) { return std::string(error_code(f.ops.paste_text("x"))); }, "password"},
        {"copy_selection",
         [](PasswordRefusal& f) { return f.ops.copy_selection().value_or("none"); }, "none"},
        {"copy_input_box",
         [](PasswordRefusal& f) { return f.ops.copy_input_box().value_or("none"); }, "none"},
        {"replace_selection", [&](PasswordRefusal& f) { return error_of(replace_selection(*f.flow, "x", std::nullopt)); },
         "password"},
        {"replace_input", [&](PasswordRefusal& f) { return error_of(replace_input(*f.flow, "x", std::nullopt)); },
         "password"},
        {"replace_selection with expected text",
         [&](PasswordRefusal& f) { return error_of(replace_selection(*f.flow, "x", std::string("hunter2"))); },
         "changed"},
        {"replace_input with expected text",
         [&](PasswordRefusal& f) { return error_of(replace_input(*f.flow, "x", std::string("hunter2"))); }, "changed"},
        {"phrase_insert", [&](PasswordRefusal& f) { return error_of(phrase_insert(*f.flow, "x")); }, "password"},
        {"accessibility probe",
         [](PasswordRefusal& f) {
             const auto p = read_focused_uia(f.desktop, f.accessibility);
             return p.password && !p.text && !p.editable ? std::string("password") : std::string("let through");
         },
         "password"},
        {"\";\" trigger gate",
         [](PasswordRefusal& f) {
             return std::string(phrase_trigger_allowed(f.desktop, f.accessibility, DEFAULT_BLOCK_APPS) ? "allowed"
                                                                                                        : "refused");
         },
         "refused"},
        {"summon hotkey",
         [](PasswordRefusal& f) {
             f.flow->show_toolbar(500, 500, true, true);
             return f.events("toolbar:show").empty() ? std::string("nothing shown") : std::string("toolbar shown");
         },
         "nothing shown"},
        {"input hotkey",
         [](PasswordRefusal& f) {
             input_thread(f.flow);
             return f.events("popup:run").empty() ? std::string("no job") : std::string("job sent");
         },
         "no job"},
    };

    for (const auto& p : platforms) {
        for (const auto& c : commands) {
            arrange();
            p.focus_password(*this);
            const auto keys_before = desktop.sent_keys().size();
            const auto opens_before = clipboard.open_attempts();
            EXPECT_EQ(c.run(*this), c.refused) << p.name << ": " << c.name;
            EXPECT_EQ(desktop.sent_keys().size(), keys_before) << p.name << ": " << c.name << " sent a key";
            EXPECT_EQ(clipboard.open_attempts(), opens_before) << p.name << ": " << c.name << " opened the clipboard";
            EXPECT_EQ(clipboard.text(), "user clipboard") << p.name << ": " << c.name;
            EXPECT_EQ(app.text(), "hunter2") << p.name << ": " << c.name;
        }
    }
}

TEST_F(PasswordRefusal, AnOrdinaryFieldOnTheSameDesktopIsWrittenTo) {
    // The positive side of the table: the same arrangement without the password mark
    // pastes, so the refusals above are the password field's and nothing else's.
    arrange();
    accessibility.bind_text_box(&app);
    focus(true, std::string("hunter2"));
    EXPECT_TRUE(replace_selection(*flow, "x", std::nullopt));
    EXPECT_EQ(app.text(), "x");
    EXPECT_EQ(clipboard.text(), "user clipboard");
}

}  // namespace
}  // namespace orvanta::flow
