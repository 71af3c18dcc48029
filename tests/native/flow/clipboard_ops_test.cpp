/*
 * Drives ClipboardOps against in-memory fakes. An operation sends a chord through the fake
 * desktop, the fake application schedules its reaction on the shared fake clock, and the reaction
 * lands when the clipboard is next touched. Tests then compare the text box, the keys sent with
 * their times, and the clipboard with what the user had before. Only the last test uses real
 * threads and the steady clock; the others wait in fake time.
 */
#include "flow/clipboard_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_accessibility.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_target_app.h"
#include "flow/window_info.h"

namespace orvanta::flow {
namespace {

using fakes::FakeClipboard;
using fakes::SentKey;
using platform::Bytes;
using platform::ChordKey;
using Entry = FakeClipboard::Entry;

// Takes the bytes by length, so a NUL inside a std::string is kept.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The user's clipboard before each sequence: text, HTML and a bitmap handle.
std::vector<Entry> user_clipboard() {
    // The third entry is a handle with no bytes to copy, which is why restored_user_clipboard()
    // lacks it.
    return {{FakeClipboard::text_format, false, bytes("user text")},
            {0xC200, false, bytes("<b>user</b>")},
            {2, true, {}}};
}
// What a restore of user_clipboard() leaves: the data formats in order and the marks.
std::vector<Entry> restored_user_clipboard() {
    std::vector<Entry> e = {{FakeClipboard::text_format, false, bytes("user text")}, {0xC200, false, bytes("<b>user</b>")}};
    // Each mark is an entry of four zero bytes, expected after the data formats.
    for (auto id : FakeClipboard::private_marks) e.push_back({id, false, {0, 0, 0, 0}});
    return e;
}

class ClipboardOpsTest : public ::testing::Test {
protected:
    // Runs after all members are built, so each test starts with the user's three entries in
    // place.
    ClipboardOpsTest() { clipboard.set_contents(user_clipboard()); }

    std::vector<SentKey> keys() { return desktop.sent_keys(); }

    // Must stay ahead of desktop, app and ops: members are built in the order of declaration, and
    // those three are handed the clock.
    fakes::FakeClock clock;
    fakes::FakeDesktop desktop{&clock};
    fakes::FakeAccessibility accessibility;
    FakeClipboard clipboard;
    fakes::FakeTargetApp app{clock, desktop, clipboard};
    ClipboardOps ops{clipboard, desktop, accessibility, clock};
};

TEST_F(ClipboardOpsTest, PastePastesPrivatelyAndRestoresTheUsersClipboard) {
    // Bytes 6 to 11 are "world", so the paste may replace only that word.
    app.set_text("Hello world", 6, 11);
    // The application reads the clipboard 100 ms after the key. A restore that came sooner would
    // make it paste "user text" instead.
    app.delays.paste = 100;
    EXPECT_EQ(ops.paste_text("Welt"), PasteResult::ok);
    EXPECT_EQ(app.text(), "Hello Welt");
    EXPECT_EQ(keys(), (std::vector<SentKey>{fakes::chord(ChordKey::v)}));
    EXPECT_EQ(clipboard.contents(), restored_user_clipboard());
}

TEST_F(ClipboardOpsTest, PasteTimeline) {
    const auto start = clock.now_ms();
    ops.paste_text("x");
    ASSERT_EQ(keys().size(), 1u);
    // Both times are checked for equality, so any further sleep inside paste_text breaks this
    // test.
    EXPECT_EQ(keys()[0].at_ms - start, PASTE_BEFORE_KEY_MS);
    EXPECT_EQ(clock.now_ms() - start, PASTE_BEFORE_KEY_MS + PASTE_BEFORE_RESTORE_MS);
}

TEST_F(ClipboardOpsTest, AnEmptyClipboardIsEmptyAgainApartFromTheMarks) {
    clipboard.set_contents({});
    app.set_text("");
    ops.paste_text("x");
    EXPECT_EQ(app.text(), "x");
    EXPECT_TRUE(clipboard.is_private());
    // The three entries are the marks; the pasted text is gone.
    EXPECT_EQ(clipboard.contents().size(), 3u);
}

TEST_F(ClipboardOpsTest, PasteWithABusyClipboardSendsNoKeyAndKeepsTheUsersContents) {
    clipboard.set_always_busy(true);
    EXPECT_EQ(ops.paste_text("x"), PasteResult::clipboard);
    EXPECT_EQ(error_code(PasteResult::clipboard), "clipboard");
    EXPECT_TRUE(keys().empty());
    // One round of attempts in total: the paste gives up at the snapshot and does not go on to try
    // the write.
    EXPECT_EQ(clipboard.open_attempts(), OPEN_ATTEMPTS);
    // Every failed attempt is followed by a sleep, the last one included.
    EXPECT_EQ(clock.total_slept(), OPEN_ATTEMPTS * OPEN_RETRY_MS);
    clipboard.set_always_busy(false);
    EXPECT_EQ(clipboard.contents(), user_clipboard());
}

TEST_F(ClipboardOpsTest, PasteWhoseWriteFailsSendsNoKey) {
    // The snapshot gets the clipboard, the write does not (another program took it).
    clipboard.fail_next_opens(0);
    int opens = 0;
    clipboard.set_pump([&] {
        // The second call falls on the write's first attempt. Failing OPEN_ATTEMPTS opens from
        // there uses up all its retries.
        if (++opens == 2) clipboard.fail_next_opens(OPEN_ATTEMPTS);
    });
    EXPECT_EQ(ops.paste_text("x"), PasteResult::clipboard);
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(clipboard.contents(), user_clipboard());
}

TEST_F(ClipboardOpsTest, OpenRetriesUntilTheClipboardIsFree) {
    clipboard.fail_next_opens(OPEN_ATTEMPTS - 1);
    EXPECT_TRUE(ops.open_clipboard_retry(platform::ClipboardAccess::read));
    EXPECT_EQ(clipboard.open_attempts(), OPEN_ATTEMPTS);
    // The last attempt succeeds, so there is one sleep fewer than there are attempts.
    EXPECT_EQ(clock.total_slept(), (OPEN_ATTEMPTS - 1) * OPEN_RETRY_MS);
}

TEST_F(ClipboardOpsTest, SnapshotStopsAtTheSizeLimit) {
    const std::size_t half = SNAPSHOT_LIMIT_BYTES / 2;
    clipboard.set_contents({{1, false, Bytes(half, 'a')},
                            {2, true, {}},
                            {0xC300, false, Bytes(half, 'b')},  // exactly at the limit: kept
                            {0xC301, false, Bytes(1, 'c')},     // crosses it: dropped, and the walk ends
                            {0xC302, false, Bytes(1, 'd')}});
    const ClipboardSnapshot s = ops.snapshot_clipboard();
    EXPECT_TRUE(s.taken);
    // The handle with format 2 is passed over and the walk goes on to 0xC300, whereas 0xC301 ends
    // it, so 0xC302 is absent as well.
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0].first, 1u);
    EXPECT_EQ(s.entries[1].first, 0xC300u);
}

TEST_F(ClipboardOpsTest, UntakenSnapshotIsNeverRestored) {
    clipboard.set_always_busy(true);
    const ClipboardSnapshot s = ops.snapshot_clipboard();
    clipboard.set_always_busy(false);
    EXPECT_FALSE(s.taken);
    clipboard.external_write_text("copied meanwhile");
    // The taken flag tells an unreadable clipboard from an empty one. Restoring this snapshot as
    // if it were empty would wipe the text copied meanwhile.
    ops.restore(s);
    EXPECT_EQ(clipboard.text(), "copied meanwhile");
}

TEST_F(ClipboardOpsTest, TextIsReadUpToItsFirstNul) {
    // The explicit length of 12 covers "before", the NUL and "after"; without it the string would
    // end at the NUL.
    clipboard.set_contents({{FakeClipboard::text_format, false, bytes(std::string("before\0after", 12))}});
    EXPECT_EQ(ops.read_clipboard_text(), "before");
    clipboard.set_contents({{0xC200, false, bytes("<p>")}});
    // A clipboard without a text format gives no value, not an empty string.
    EXPECT_EQ(ops.read_clipboard_text(), std::nullopt);
}

TEST_F(ClipboardOpsTest, CopySelectionCopiesTrimsAndRestores) {
    // Bytes 3 to 11 are two blanks, "hello" and one blank, so the result shows trimming at both
    // ends.
    app.set_text("say  hello there ", 3, 11);
    app.delays.copy = 200;
    EXPECT_EQ(ops.copy_selection(), "hello");
    EXPECT_EQ(keys(), (std::vector<SentKey>{fakes::chord(ChordKey::c)}));
    EXPECT_EQ(clipboard.contents(), restored_user_clipboard());
}

TEST_F(ClipboardOpsTest, BlankSelectionCopiesAsNothing) {
    // The selection is three blanks. The application does copy them, so the clipboard has to be
    // restored although the result is empty.
    app.set_text("a   b", 1, 4);
    EXPECT_EQ(ops.copy_selection(), std::nullopt);
    EXPECT_EQ(clipboard.contents(), restored_user_clipboard());
}

TEST_F(ClipboardOpsTest, CopyWithoutSnapshotSendsNoKey) {
    clipboard.set_always_busy(true);
    // Without a snapshot the user's contents could not be put back, so Ctrl+C is not risked. The
    // selection copy reports this as no value, the input box copy as an empty string.
    EXPECT_EQ(ops.copy_selection(), std::nullopt);
    EXPECT_EQ(ops.copy_input_box(), "");
    EXPECT_TRUE(keys().empty());
}

TEST_F(ClipboardOpsTest, CopyInputBoxSelectsAllAndKeepsBlanks) {
    // Nothing is selected at first, and the fake application ignores Ctrl+C without a selection,
    // so the copy depends on Ctrl+A going first.
    app.set_text("  both ends  ", 0, 0);
    EXPECT_EQ(ops.copy_input_box(), "  both ends  ");
    EXPECT_EQ(keys(), (std::vector<SentKey>{fakes::chord(ChordKey::a), fakes::chord(ChordKey::c)}));
    EXPECT_EQ(keys()[1].at_ms - keys()[0].at_ms, SELECT_ALL_PAUSE_MS);
    EXPECT_EQ(app.selected(), "  both ends  ");  // left selected
    EXPECT_EQ(clipboard.contents(), restored_user_clipboard());
}

TEST(ClipboardCopies, DeadlinesTable) {
    // How long each copy waits for the application to answer Ctrl+C, and what it gives when
    // the answer comes too late (or never): nothing is restored over the user's clipboard,
    // and a copy that lands later stays there.
    enum class Copy { selection, input_box };
    struct Case {
        Copy copy;
        std::optional<std::uint64_t> delay;  // absent: the application never copies
        std::optional<std::string> expected;
    };
    // The limits are inclusive: a selection that arrives at 600 ms counts and one at 601 ms is
    // late; for the input box the last good value is 700 ms. The input box copy selects everything
    // first, hence "a word" where the selection gives "word".
    const Case cases[] = {
        {Copy::selection, 0, "word"},           {Copy::selection, 600, "word"},
        {Copy::selection, 601, std::nullopt},   {Copy::selection, std::nullopt, std::nullopt},
        {Copy::input_box, 0, "a word"},         {Copy::input_box, 700, "a word"},
        {Copy::input_box, 701, ""},             {Copy::input_box, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.copy == Copy::selection ? "selection" : "input box") + " after " +
                                 (c.delay ? std::to_string(*c.delay) : std::string("never"));
        // Fresh fakes for each case, so that a late copy still pending in one cannot land in the
        // next.
        fakes::FakeClock clk;
        fakes::FakeDesktop d{&clk};
        fakes::FakeAccessibility a;
        FakeClipboard cb;
        cb.set_contents(user_clipboard());
        fakes::FakeTargetApp target{clk, d, cb};
        target.set_text("a word", 2, 6);
        target.delays.copy = c.delay;
        ClipboardOps o{cb, d, a, clk};
        const auto got = c.copy == Copy::selection ? o.copy_selection() : o.copy_input_box();
        EXPECT_EQ(got, c.expected) << name;
        // A miss is no value for the selection but an empty string for the input box, so both are
        // tested.
        const bool in_time = c.delay && got && !got->empty();
        if (in_time) {
            EXPECT_EQ(cb.contents(), restored_user_clipboard()) << name;
            continue;
        }
        // The bitmap handle is still there and the marks are not, which proves that no restore
        // ran: it would have dropped the one and added the others.
        EXPECT_EQ(cb.contents(), user_clipboard()) << name;
        if (c.delay) {
            // The copy is still pending, so time moves past its due moment and pump() lets it
            // land. It must then stay on the clipboard.
            clk.advance(1000);
            target.pump();
            EXPECT_EQ(cb.text(), c.copy == Copy::selection ? "word" : "a word") << name;
        }
    }
}

TEST_F(ClipboardOpsTest, ChordsWaitForReleasedModifiersAtMostOneAndAHalfSeconds) {
    const platform::Modifiers ctrl_alt{false, true, true, false, false};
    const auto start = clock.now_ms();
    desktop.hold_modifiers(ctrl_alt, start + 100);
    ops.send_ctrl_key(ChordKey::z);
    ASSERT_EQ(keys().size(), 1u);
    EXPECT_FALSE(keys()[0].held.any());
    // The release is noticed by polling, so the key goes out at 100 ms at the earliest and less
    // than one scan step later.
    EXPECT_GE(keys()[0].at_ms - start, 100u);
    EXPECT_LT(keys()[0].at_ms - start, 100u + MODIFIER_SCAN_MS);

    const auto second = clock.now_ms();
    desktop.hold_modifiers(ctrl_alt);  // never released
    ops.send_key(platform::TapKey::backspace);
    ASSERT_EQ(keys().size(), 2u);
    EXPECT_TRUE(keys()[1].held.any());  // sent anyway
    // The wait is bounded: once MODIFIER_WAIT_MS has passed the key is sent with the modifiers
    // still down, again less than one scan step late.
    EXPECT_GE(keys()[1].at_ms - second, MODIFIER_WAIT_MS);
    EXPECT_LT(keys()[1].at_ms - second, MODIFIER_WAIT_MS + MODIFIER_SCAN_MS);
}

TEST_F(ClipboardOpsTest, CopyTextLeavesOrdinaryTextAndReportsAFailedWrite) {
    EXPECT_TRUE(ops.copy_text("for the user"));
    EXPECT_EQ(clipboard.text(), "for the user");
    EXPECT_FALSE(clipboard.is_private());
    // A single entry means that the old formats were replaced and no marks were added, unlike
    // after a paste.
    EXPECT_EQ(clipboard.contents().size(), 1u);
    clipboard.set_always_busy(true);
    EXPECT_FALSE(ops.copy_text("lost"));
}

TEST_F(ClipboardOpsTest, WritesNameTheOwnerOnceItIsSet) {
    ops.paste_text("a");
    ops.set_owner(platform::WindowId{77});
    ops.paste_text("b");
    const auto owners = clipboard.write_owners();
    // Entries 0 and 1 belong to the first paste, 2 and 3 to the second, so checking entry 3 shows
    // that the restore names the owner too.
    ASSERT_EQ(owners.size(), 4u);  // write and restore of each paste
    EXPECT_FALSE(owners[0]);
    EXPECT_EQ(owners[3], platform::WindowId{77});
}

TEST(ClipboardSequences, WhatOverlapsAPasteIsNeitherLostNorRestoredOver) {
    // Real threads, real time: something else uses the clipboard while a paste waits for
    // the application to take its text, and must come out as if it had run after the paste.
    struct ShortClock final : util::Clock {
        std::uint64_t now_ms() const override {
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
        }
        // Waits are shortened, for example 100 ms to 6 ms, but never to nothing. now_ms() is not
        // scaled and keeps real time.
        void sleep_ms(std::uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 20 + 1)); }
    };
    struct Case {
        const char* name;
        std::function<void(ClipboardOps&)> during_paste;
        std::vector<Entry> after;
    };
    std::vector<Entry> copied_by_user = {{FakeClipboard::text_format, false, bytes("copied by the user")}};
    const Case cases[] = {
        // A hotkey's copy of the selection: without one lock it would snapshot the paste's
        // private text and put it back after the paste restored the user's clipboard.
        {"hotkey copy", [](ClipboardOps& ops) { (void)ops.copy_selection(); }, restored_user_clipboard()},
        // The popup's or the toolbar's copy: the user sees "copied", so the paste's restore
        // must not replace it with the older clipboard.
        {"user copy", [](ClipboardOps& ops) { EXPECT_TRUE(ops.copy_text("copied by the user")); }, copied_by_user},
    };
    for (const auto& c : cases) {
        FakeClipboard clipboard;
        clipboard.set_contents(user_clipboard());
        fakes::FakeDesktop desktop;
        fakes::FakeAccessibility accessibility;
        ShortClock clock;
        ClipboardOps ops{clipboard, desktop, accessibility, clock};
        std::thread other;
        desktop.set_key_sink([&](const SentKey& k) {
            if (k.kind != SentKey::Kind::chord) return;
            // Starts the other use from within Ctrl+V, while the pasted text is on the clipboard
            // and the restore is still to come. The joinable() check keeps it to one thread, since
            // assigning to a running std::thread ends the program.
            if (k.chord == ChordKey::v && !other.joinable()) other = std::thread([&] { c.during_paste(ops); });
            if (k.chord == ChordKey::c) {
                // The application takes a moment to copy.
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                clipboard.external_write_text("selected");
            }
        });
        EXPECT_EQ(ops.paste_text("pasted"), PasteResult::ok) << c.name;
        // The paste can return before the other use has finished, so the clipboard is compared
        // only after the join.
        other.join();
        EXPECT_EQ(clipboard.contents(), c.after) << c.name;
    }
}

}  // namespace
}  // namespace orvanta::flow
