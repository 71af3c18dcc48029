// The CLIPBOARD backend with the clipboard sequences, against programs nobody here wrote:
// Debian's mousepad as the application copied from and pasted into, the GTK fixture as the
// program whose clipboard (with all of GTK's formats) must come back afterwards.
#include "platform/linux/clipboard_x11.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/fake_accessibility.h"
#include "flow/clipboard_ops.h"
#include "platform/linux/x11_desktop.h"
#include "util/clock.h"
#include "x11_session_support.h"

namespace orvanta::platform::linux_backend {
namespace {

using namespace orvanta::testing_x11;

// mousepad editing a file of its own, activated.
class Mousepad {
public:
    explicit Mousepad(const std::string& text) : path_("/tmp/ov-mousepad-" + std::to_string(getpid()) + "-" +
                                                        std::to_string(++count_) + ".txt") {
        std::ofstream(path_) << text;
        program_ = start_mousepad(path_);
        window_ = program_->window();
        if (!window_.empty()) {
            activate(window_);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    ~Mousepad() {
        program_.reset();
        std::remove(path_.c_str());
    }
    const std::string& window() const { return window_; }

private:
    static inline int count_ = 0;
    std::string path_;
    std::unique_ptr<Program> program_;
    std::string window_;
};

// The fixture's entry text copied with Ctrl+C: GTK then owns the clipboard and offers it
// in several formats.
void user_copies_in_fixture(GtkFixture& fixture) {
    activate(fixture.window());
    sh("xdotool key ctrl+a ctrl+c");
}

struct Backend {
    std::shared_ptr<InputState> input = std::make_shared<InputState>();
    X11Desktop desktop{input};
    X11Clipboard clipboard;
    fakes::FakeAccessibility accessibility;  // no password field in front
    flow::ClipboardOps ops{clipboard, desktop, accessibility, util::steady_clock()};

    std::optional<std::string> text() {
        auto s = clipboard.open(ClipboardAccess::read);
        return s ? s->read_text() : std::nullopt;
    }
    std::size_t data_formats() {
        auto s = clipboard.open(ClipboardAccess::read);
        std::size_t n = 0;
        if (s)
            for (const auto& f : s->formats()) n += !f.handle;
        return n;
    }
};

TEST(X11Clipboard, WriteReadAndSequence) {
    OV_REQUIRE_DISPLAY();
    Backend b;
    ASSERT_TRUE(b.clipboard.ok());
    const auto before = b.clipboard.sequence_number();
    ASSERT_TRUE(b.ops.write_clipboard_text("grüße 中文", true));
    EXPECT_TRUE(wait_until([&] { return b.clipboard.sequence_number() != before; }));
    EXPECT_EQ(b.ops.read_clipboard_text(), "grüße 中文");
    // One session at a time, as the system clipboard's lock.
    auto first = b.clipboard.open(ClipboardAccess::read);
    EXPECT_FALSE(b.clipboard.open(ClipboardAccess::read));
}

TEST(X11Clipboard, LargeValuesTravelInPieces) {
    OV_REQUIRE_DISPLAY();
    // Two clipboards of their own windows: what one serves, the other reads through the
    // X server, a value of several MiB in INCR pieces.
    X11Clipboard owner, reader;
    ASSERT_TRUE(owner.ok() && reader.ok());
    std::string big;
    for (int i = 0; big.size() < 6u * 1024 * 1024; ++i) big += "line " + std::to_string(i) + " 中文\n";
    {
        auto w = owner.open(ClipboardAccess::write);
        ASSERT_TRUE(w);
        w->clear();
        ASSERT_TRUE(w->put_text(big));
    }
    std::optional<std::string> read;
    ASSERT_TRUE(wait_until([&] {
        auto r = reader.open(ClipboardAccess::read);
        read = r ? r->read_text() : std::nullopt;
        return read.has_value();
    }));
    EXPECT_EQ(read->size(), big.size());
    EXPECT_TRUE(*read == big);
}

TEST(X11Clipboard, CopySelectionFromMousepadPutsTheUsersClipboardBack) {
    OV_REQUIRE_DISPLAY();
    Backend b;
    GtkFixture fixture({"--entry", "the user's own clipboard"});
    user_copies_in_fixture(fixture);
    ASSERT_TRUE(wait_until([&] { return b.text() == "the user's own clipboard"; }));
    const std::size_t formats = b.data_formats();
    ASSERT_GT(formats, 1u);

    Mousepad pad("alpha beta gamma\n");
    ASSERT_FALSE(pad.window().empty());
    sh("xdotool key ctrl+a");
    EXPECT_EQ(b.ops.copy_selection(), "alpha beta gamma");

    // The user's content is back, in every format, and other programs can paste it.
    EXPECT_EQ(b.text(), "the user's own clipboard");
    EXPECT_EQ(b.data_formats(), formats + 1);  // and the private mark
    activate(fixture.window());
    sh("xdotool key ctrl+a BackSpace ctrl+v");
    EXPECT_TRUE(wait_until([&] { return fixture.field("entry") == "the user's own clipboard"; }))
        << fixture.field("entry");
}

TEST(X11Clipboard, PasteTextIntoMousepadAndRestore) {
    OV_REQUIRE_DISPLAY();
    Backend b;
    GtkFixture fixture({"--entry", "kept"});
    user_copies_in_fixture(fixture);
    ASSERT_TRUE(wait_until([&] { return b.text() == "kept"; }));

    Mousepad pad("");
    ASSERT_FALSE(pad.window().empty());
    EXPECT_EQ(b.ops.paste_text("pasted by the program"), flow::PasteResult::ok);
    EXPECT_EQ(b.text(), "kept");
    EXPECT_EQ(b.ops.copy_input_box(), "pasted by the program");
    EXPECT_EQ(b.text(), "kept");
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
