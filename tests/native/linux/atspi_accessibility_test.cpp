// The AT-SPI probe against the GTK fixture and Debian's mousepad: role, editable,
// password, the selected text, the caret, and the selection range that the replacement
// widens, reads and selects.
#include "platform/linux/atspi_accessibility.h"

#include <gtest/gtest.h>

#include <fstream>

#include "flow/uia_probe.h"
#include "flow/window_info.h"
#include "platform/linux/x11_desktop.h"
#include "x11_session_support.h"

namespace orvanta::platform::linux_backend {
namespace {

using namespace orvanta::testing_x11;

// Each test runs twice: with the helper process and with the in-process worker.
std::string helper_for(bool use_helper) {
#ifdef OV_ATSPI_HELPER_PATH
    if (use_helper) return OV_ATSPI_HELPER_PATH;
#endif
    (void)use_helper;
    return "/nonexistent/orvanta-atspi-helper";  // cannot start: the worker answers
}

class AtspiProbe : public ::testing::TestWithParam<bool> {};

struct Probe {
    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<AtspiAccessibility> accessibility;
    explicit Probe(bool use_helper) {
        accessibility = std::make_unique<AtspiAccessibility>(
            [this] { return desktop->window_pid(desktop->foreground_window()); }, helper_for(use_helper));
        desktop = std::make_unique<X11Desktop>(
            input, [this](std::uint32_t pid) { return accessibility->focused_caret(pid); });
    }
    flow::UiaProbe read() { return flow::read_focused_uia(*desktop, *accessibility); }
    // The probe once the focus has settled on an element that answers `ok`.
    flow::UiaProbe read_until(const std::function<bool(const flow::UiaProbe&)>& ok) {
        flow::UiaProbe p;
        // A fresh application can take a while to register with a busy accessibility bus.
        wait_until([&] { return ok(p = read()); }, 15000);
        return p;
    }
};

TEST_P(AtspiProbe, EntrySelectionPasswordAndTextView) {
    OV_REQUIRE_DISPLAY();
    // The application first: as on a desktop, its accessibility bus is up before we ask.
    GtkFixture fixture({"--entry", "hello brave new world", "--area", "line one\nline two", "--focus", "entry"});
    Probe probe(GetParam());
    ASSERT_TRUE(probe.accessibility->has_client());
    EXPECT_EQ(probe.accessibility->uses_helper(), GetParam());
    sh("xdotool key End ctrl+shift+Left");
    const auto entry = probe.read_until([](const flow::UiaProbe& p) { return p.text.has_value(); });
    EXPECT_EQ(entry.text, "world");
    EXPECT_TRUE(entry.editable);
    EXPECT_FALSE(entry.password);

    const auto facts = probe.accessibility->focused_facts();
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->control_type, control_type::edit);

    // The caret of the foreground window comes with its facts.
    sh("xdotool key End");
    const WindowId w{std::stoull(fixture.window())};
    const auto info = flow::window_info(*probe.desktop, w);
    ASSERT_TRUE(info.caret);
    EXPECT_TRUE(info.caret->x >= info.rect.x && info.caret->x < info.rect.x + info.rect.w);
    EXPECT_TRUE(info.caret->y >= info.rect.y && info.caret->y < info.rect.y + info.rect.h);

    sh("xdotool key Tab");  // to the text view
    sh("xdotool key ctrl+a");
    const auto area = probe.read_until([](const flow::UiaProbe& p) { return p.text.has_value(); });
    EXPECT_EQ(area.text, "line one\nline two");
    EXPECT_TRUE(area.editable);

    EXPECT_EQ(probe.accessibility->focused_facts()->control_type, control_type::document);

    sh("xdotool key ctrl+Tab");  // to the password entry (Tab would type into the view)
    sh("xdotool type secret");
    const auto password = probe.read_until([](const flow::UiaProbe& p) { return p.password; });
    EXPECT_TRUE(password.password);
    EXPECT_FALSE(password.text);
    EXPECT_FALSE(password.editable);
}

TEST_P(AtspiProbe, CaretRangeIsWidenedReadAndSelected) {
    OV_REQUIRE_DISPLAY();
    GtkFixture fixture({"--entry", "say hello", "--focus", "entry"});
    Probe probe(GetParam());
    sh("xdotool key End");
    std::optional<FocusedSelection> s;
    ASSERT_TRUE(wait_until([&] { return (s = probe.accessibility->focused_selection()) && s->first; }, 15000));
    EXPECT_FALSE(s->password);
    EXPECT_EQ(s->range_count, 1u);
    EXPECT_EQ(s->first->is_caret(), true);
    EXPECT_TRUE(s->first->move_start_back(5));
    EXPECT_EQ(s->first->text(), "hello");
    EXPECT_TRUE(s->first->select());
    const auto after = probe.read_until([](const flow::UiaProbe& p) { return p.text.has_value(); });
    EXPECT_EQ(after.text, "hello");
}

TEST_P(AtspiProbe, ReadsTheSelectionInMousepad) {
    OV_REQUIRE_DISPLAY();
    const std::string path = "/tmp/ov-atspi-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << "one two three";
    {
        auto pad = start_mousepad(path);
        Probe probe(GetParam());
        const std::string w = pad->window();
        ASSERT_FALSE(w.empty());
        activate(w);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sh("xdotool key ctrl+a");
        const auto p = probe.read_until([](const flow::UiaProbe& r) { return r.text.has_value(); });
        EXPECT_EQ(p.text, "one two three");
        EXPECT_TRUE(p.editable);
        EXPECT_FALSE(p.password);
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(HelperAndWorker, AtspiProbe, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "helper" : "worker"; });

}  // namespace
}  // namespace orvanta::platform::linux_backend
