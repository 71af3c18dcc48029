/*
 * Tests how the focused element is boiled down to three answers: its selected text, whether it can
 * be edited and whether it is a password field. read_focused_uia combines the accessibility facts
 * with the class of the focused control and reports a debug line through a callback. The editing
 * rule is a function of its own, uia_editable, and is tested separately by table.
 */
#include "flow/uia_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_accessibility.h"
#include "fakes/fake_desktop.h"
#include "flow/window_info.h"

namespace orvanta::flow {
namespace {

using fakes::FakeAccessibility;
using fakes::FakeDesktop;
using platform::FocusedFacts;
using platform::ValueState;

struct Probe {
    FakeDesktop desktop;
    FakeAccessibility accessibility;
    std::vector<std::string> lines;
    UiaProbe read() {
        // The line arrives as a view, so a string is built from it for the checks that follow the
        // call.
        return read_focused_uia(desktop, accessibility, [this](std::string_view l) { lines.emplace_back(l); });
    }
};

TEST(UiaProbe, NoClientOrNoElementIsNeutral) {
    Probe p;
    p.accessibility.set_client(false);
    EXPECT_EQ(p.read(), UiaProbe{});
    p.accessibility.set_client(true);
    p.accessibility.set_facts(std::nullopt);
    EXPECT_EQ(p.read(), UiaProbe{});
    EXPECT_TRUE(p.lines.empty());
}

TEST(UiaProbe, PasswordElementAnswersWithoutDebugLine) {
    Probe p;
    FocusedFacts f;
    f.password = true;
    f.value = ValueState::writable;
    f.selection = std::vector<std::string>{"secret"};
    p.accessibility.set_facts(f);
    // The password flag overrules the other facts: the element is writable and has a selection,
    // yet neither shows in the result.
    EXPECT_EQ(p.read(), (UiaProbe{std::nullopt, false, true}));
    EXPECT_TRUE(p.lines.empty());
}

// The rows fit this order: an editable window class wins; otherwise writable or read-only decides;
// and if there is no value state, the control type does, with edit accepted and document not.
TEST(UiaProbe, EditableRuleTable) {
    using platform::control_type::document;
    using platform::control_type::edit;
    struct Case {
        std::int32_t type;
        ValueState value;
        bool class_editable;
        bool expected;
    };
    const Case cases[] = {
        {edit, ValueState::absent, false, true},         // an edit without a value pattern
        {document, ValueState::absent, false, false},
        {document, ValueState::absent, true, true},      // class rule as fallback
        {document, ValueState::writable, false, true},
        {document, ValueState::read_only, false, false},
        {document, ValueState::read_only, true, true},   // a classic edit wins over read-only
        {edit, ValueState::read_only, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uia_editable(c.type, c.value, c.class_editable), c.expected)
            << c.type << " " << static_cast<int>(c.value) << " " << c.class_editable;
}

TEST(UiaProbe, ReadsEditableAndWritesTheDebugLine) {
    Probe p;
    // This class makes the Win32 side answer editable, which outweighs the read-only document set
    // below.
    p.desktop.set_focused_control(platform::FocusedControl{"RichEdit20W", 0});
    FocusedFacts f;
    f.control_type = platform::control_type::document;
    f.value = ValueState::read_only;
    p.accessibility.set_facts(f);
    const UiaProbe r = p.read();
    EXPECT_TRUE(r.editable);
    EXPECT_FALSE(r.text);
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0], "uia control_type=50030 win32_editable=true");
}

// Ranges are joined without a separator and only then trimmed, so the blank at the end of "  hello
// " survives between the words; trimming each range first would give "helloworld". If only white
// space remains, including U+3000, the result is no text rather than an empty one.
TEST(UiaProbe, SelectionIsJoinedAndTrimmed) {
    struct Case {
        std::optional<std::vector<std::string>> ranges;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::vector<std::string>{"ab", "cd"}, "abcd"},
        {std::vector<std::string>{"  hello ", "world\n"}, "hello world"},
        {std::vector<std::string>{" \t", "\u3000"}, std::nullopt},
        {std::vector<std::string>{""}, std::nullopt},  // a caret without selection
        {std::vector<std::string>{}, std::nullopt},
        {std::nullopt, std::nullopt},                   // no text selection offered
    };
    for (const auto& c : cases) {
        Probe p;
        FocusedFacts f;
        f.control_type = platform::control_type::edit;
        f.selection = c.ranges;
        p.accessibility.set_facts(f);
        const UiaProbe r = p.read();
        EXPECT_EQ(r.text, c.expected);
        EXPECT_TRUE(r.editable);
        EXPECT_FALSE(r.password);
    }
}

}  // namespace
}  // namespace orvanta::flow
