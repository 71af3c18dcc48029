/*
 * Tests what follows a press on a toolbar button. The act is first adjusted to the text and the
 * settings, then run on the stored selection snapshot: it may open a popup with a job, flash the
 * toolbar, change a setting or record the text in the conversation memory. Three functions on
 * plain values are tested by table, and the rest goes through toolbar_action and reads the shared
 * state. The snapshot outlives an action, so some tests press twice on the same one.
 */
#include "flow/toolbar_action.h"

#include <gtest/gtest.h>

#include "flow_fixture.h"

namespace orvanta::flow {
namespace {

using memory::Side;
using testing_support::chat_window;
using testing_support::editor_window;

// The chat list takes M, the smaller of 400 times the scale and 38% of the width, and the split
// lies halfway across the rest. A point on the split still belongs to the customer. For scale 2
// and width 1000 the split is 380 + 310 = 690, so 999 is on our side. A window without width or an
// app that is no chat gives no side.
TEST(ToolbarSide, ChatWindowsSplitAtTheMiddleOfTheMessageArea) {
    struct Case {
        std::string app;
        std::int32_t x, w, anchor;
        double scale;
        Side side;
    } cases[] = {
        {"WeChat.exe", 100, 1000, 790, 1.0, Side::customer},  // boundary 100 + 380 + 310
        {"WeChat.exe", 100, 1000, 791, 1.0, Side::us},
        {"whatsapp.exe", 0, 2000, 1200, 1.0, Side::customer},  // M = 400, boundary 1200
        {"whatsapp.exe", 0, 2000, 1201, 1.0, Side::us},
        {"telegram.exe", 0, 1000, 999, 2.0, Side::us},  // M = min(800, 380) = 380
        {"WeChat.exe", 100, 0, 5000, 1.0, Side::unknown},
        {"mousepad", 0, 1000, 900, 1.0, Side::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(side_of(c.app, c.x, c.w, c.anchor, c.scale), c.side) << c.app << " " << c.anchor;
}

// A writing act becomes translate when the incoming target is Chinese and the text is not Chinese
// enough: 2 of 7 characters stay below the 0.3 share, 3 of 5 exceed it. With an English target the
// act is kept.
TEST(ToolbarDowngrade, WritingActsOnForeignTextBecomeTranslations) {
    struct Case {
        std::string act, text, incoming, result;
    } cases[] = {
        {"replace", "Hello", "zh-hans", "translate"},
        {"replace", "Hello", "EN-US", "replace"},
        {"check", "这是中文的句子", "ZH-HANS", "check"},
        {"tone_formal", "你好 world", "ZH-HANT", "translate"},
        {"tone_friendly", "你好啊 ok", "ZH", "tone_friendly"},
        {"translate", "Hello", "ZH-HANS", "translate"},
        {"explain", "Hello", "ZH-HANS", "explain"},
    };
    for (const auto& c : cases) EXPECT_EQ(downgraded_act(c.act, c.text, c.incoming), c.result) << c.act << " " << c.text;
}

// std::nullopt means that there is nothing to store: the name is already listed, in whatever case,
// or it is empty. Blank lines at the end are dropped before the name is added, so no gap builds
// up.
TEST(ToolbarNever, BlockListGrowsByOneLine) {
    EXPECT_EQ(block_list_with("a.exe\nb.exe\n\n  ", "WeChat.exe"), "a.exe\nb.exe\nWeChat.exe");
    EXPECT_EQ(block_list_with("a.exe\nwechat.EXE", "WeChat.exe"), std::nullopt);
    EXPECT_EQ(block_list_with("a.exe", ""), std::nullopt);
}

class ToolbarActionTest : public testing_support::FlowFixture {
public:
    // A selection in the customer's half of the chat window.
    void snapshot(std::optional<std::string> text, WindowId window = chat_window, std::string app = "WeChat.exe") {
        // Sets the state directly instead of going through show_toolbar. The anchor's x of 300 is
        // left of this window's split at 790, which makes the side customer.
        flow->selection.with([&](SelectionSnapshot& s) {
            s = SelectionSnapshot{app, std::move(text), window, Rect{100, 50, 1000, 800}, Point{300, 400}};
        });
        flow->overlay.with([&](OverlayState& s) { s.toolbar_shown_at = clock.now_ms(); });
    }
    // Gives JSON null when no popup was opened, so a missing job fails a comparison instead of
    // calling back() on an empty list.
    nlohmann::json last_job() const {
        const auto runs = events("popup:run");
        return runs.empty() ? nlohmann::json() : runs.back().payload;
    }
};

TEST_F(ToolbarActionTest, TranslateRecordsAndOpensAPopupThatClosesOutside) {
    snapshot("Hola, ¿qué tal?");
    ASSERT_TRUE(toolbar_action(*flow, "translate"));
    EXPECT_FALSE(flow->overlay.copy().toolbar_shown_at);
    const auto overlay = flow->overlay.copy();
    EXPECT_TRUE(overlay.popup_close_on_outside);
    EXPECT_EQ(overlay.popup_target, chat_window);
    // The popup starts 40 to the left of the anchor {300, 400} and 18 below it.
    EXPECT_EQ(overlay.popup_rect, (Rect{260, 418, 372, 160}));
    EXPECT_EQ(last_job(),
              (nlohmann::json{{"act", "translate"}, {"text", "Hola, ¿qué tal?"}, {"context", nullptr}, {"app", "WeChat.exe"}}));
    const auto entries = flow->memory.copy().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].side, Side::customer);
}

// Both presses use one snapshot and differ only in the setting. Once replace has become translate,
// it also gets translate's effects: the text is recorded and the popup closes on an outside press.
TEST_F(ToolbarActionTest, WritingActsAreNotRecordedUnlessDowngraded) {
    store->set({{"incomingTarget", "EN-US"}});
    snapshot("Hello");
    toolbar_action(*flow, "replace");
    EXPECT_EQ(last_job()["act"], "replace");
    EXPECT_FALSE(flow->overlay.copy().popup_close_on_outside);
    EXPECT_TRUE(flow->memory.copy().entries().empty());

    store->set({{"incomingTarget", "zh-hans"}});
    toolbar_action(*flow, "replace");
    EXPECT_EQ(last_job()["act"], "translate");
    EXPECT_TRUE(flow->overlay.copy().popup_close_on_outside);
    EXPECT_EQ(flow->memory.copy().entries().size(), 1u);
    EXPECT_EQ(debug_lines.back(), "act=replace changed to translate: not my Chinese");
}

TEST_F(ToolbarActionTest, ReplyTakesTheConversationAndEmptiesTheMemory) {
    for (const char* m : {"first", "second", "third"}) {
        snapshot(std::string(m));
        toolbar_action(*flow, "add");
    }
    snapshot("the new one");
    // The reply records its own text first and then hands over the conversation, oldest entry
    // first, so three adds and this one make four. Afterwards the memory has no entries but keeps
    // its window.
    toolbar_action(*flow, "reply");
    const auto context = last_job()["context"];
    ASSERT_TRUE(context.is_array());
    ASSERT_EQ(context.size(), 4u);
    EXPECT_EQ(context[3]["text"], "the new one");
    EXPECT_EQ(context[0]["side"], "customer");
    EXPECT_TRUE(flow->memory.copy().entries().empty());
    EXPECT_EQ(flow->memory.copy().window(), chat_window);
    EXPECT_FALSE(flow->overlay.copy().popup_close_on_outside);

    // The memory was emptied, so this reply finds only the text it has just recorded.
    toolbar_action(*flow, "reply");
    EXPECT_EQ(last_job()["context"].size(), 1u);
}

TEST_F(ToolbarActionTest, ReplyWithoutTextLeavesTheMemoryAlone) {
    snapshot("remembered");
    toolbar_action(*flow, "add");
    snapshot(std::nullopt);
    desktop.bring_to_front(editor_window);  // the snapshot's window lost the focus: no copy
    // There is no message to answer, so the context stays null. Emptying the memory here would
    // lose the earlier entry without having used it.
    toolbar_action(*flow, "reply");
    EXPECT_EQ(last_job(), (nlohmann::json{{"act", "reply"}, {"text", ""}, {"context", nullptr}, {"app", "WeChat.exe"}}));
    EXPECT_EQ(flow->memory.copy().entries().size(), 1u);
}

TEST_F(ToolbarActionTest, AddFlashesTheCountAndHidesLater) {
    snapshot("one");
    const auto start = clock.now_ms();
    toolbar_action(*flow, "add");
    snapshot("two");
    toolbar_action(*flow, "add");
    const auto flashes = events("toolbar:flash");
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0].payload, (nlohmann::json{{"count", 1}}));
    EXPECT_EQ(flashes[1].payload, (nlohmann::json{{"count", 2}}));
    // Each call waits on the fake clock until its flash is over and then hides the toolbar, so two
    // calls take twice the flash time.
    EXPECT_EQ(clock.now_ms() - start, 2 * ADD_FLASH_MS);
    EXPECT_FALSE(flow->overlay.copy().toolbar_shown_at);
    EXPECT_TRUE(events("popup:run").empty());
    EXPECT_TRUE(clipboard.contents().empty());
}

TEST_F(ToolbarActionTest, CopyPutsOrdinaryTextOnTheClipboard) {
    snapshot("copy me");
    toolbar_action(*flow, "copy");
    EXPECT_EQ(clipboard.text(), "copy me");
    EXPECT_FALSE(clipboard.is_private());
    EXPECT_EQ(events("toolbar:flash").back().payload, (nlohmann::json{{"kind", "copied"}}));
    EXPECT_EQ(flow->memory.copy().entries().size(), 1u);
}

TEST_F(ToolbarActionTest, CopyThatCannotReachTheClipboardDoesNotFlash) {
    snapshot("copy me");
    clipboard.set_always_busy(true);
    toolbar_action(*flow, "copy");
    // The flash reports a finished copy, so a failed write must not send it. The toolbar goes away
    // all the same.
    EXPECT_TRUE(events("toolbar:flash").empty());
    EXPECT_FALSE(flow->overlay.copy().toolbar_shown_at);
}

TEST_F(ToolbarActionTest, CopyAtPressTimeOnlyFromTheSnapshotWindow) {
    fakes::FakeTargetApp app(clock, desktop, clipboard);
    app.set_text("some words", 5, 10);
    snapshot(std::nullopt, editor_window, "mousepad");
    desktop.bring_to_front(chat_window);
    toolbar_action(*flow, "copy");
    EXPECT_TRUE(desktop.sent_keys().empty());  // no Ctrl+C into the wrong window
    EXPECT_TRUE(events("toolbar:flash").empty());

    desktop.bring_to_front(editor_window);
    // The snapshot still has no text, but its window is in front again, so characters 5 to 10,
    // "words", are copied now.
    toolbar_action(*flow, "translate");
    EXPECT_EQ(last_job()["text"], "words");
}

TEST_F(ToolbarActionTest, NeverAndPauseChangeTheSettings) {
    std::vector<std::string> announced;
    flow->set_store_observer({.emit_changed = [&](const std::string& payload) { announced.push_back(payload); }});
    snapshot("x");
    toolbar_action(*flow, "never");
    EXPECT_EQ(store->get_string("blockApps", ""),
              "WindowsTerminal.exe\ncmd.exe\npowershell.exe\npwsh.exe\nconhost.exe\nmstsc.exe\n"
              "KeePass.exe\nKeePassXC.exe\n1Password.exe\nBitwarden.exe\nWeChat.exe");
    toolbar_action(*flow, "never");  // listed now: no second line, no notice
    toolbar_action(*flow, "pause");
    EXPECT_FALSE(store->get_bool("toolbarEnabled", true));
    // Three actions give two notices, because the repeated never changed nothing. Each notice is a
    // JSON array of changed keys.
    EXPECT_EQ(announced, (std::vector<std::string>{R"(["blockApps"])", R"(["toolbarEnabled"])"}));
    toolbar_action(*flow, "settings");
    EXPECT_EQ(settings_opened, 1);
    EXPECT_TRUE(events("popup:run").empty());
    EXPECT_TRUE(flow->memory.copy().entries().empty());
}

// An act without a rule of its own still becomes a job, but it is not recorded and its popup stays
// open on outside presses.
TEST_F(ToolbarActionTest, UnknownActsOpenThePopupAsTheyCame) {
    snapshot("text");
    toolbar_action(*flow, "summarize");
    EXPECT_EQ(last_job()["act"], "summarize");
    EXPECT_FALSE(flow->overlay.copy().popup_close_on_outside);
    EXPECT_TRUE(flow->memory.copy().entries().empty());
}

}  // namespace
}  // namespace orvanta::flow
