// The setup against the fake shell: the data folder, the windows, the tray, the shared
// states, the start-up rule for the settings window, and what each failure does.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "fakes/fake_desktop_services.h"
#include "fakes/fake_files.h"
#include "fakes/fake_protector.h"
#include "fakes/fake_shell.h"
#include "main/settings_window.h"
#include "main/setup.h"
#include "main/start.h"
#include "main/tray.h"

namespace orvanta::main {
namespace {

using fakes::FakeShell;
using platform::TrayIconEvent;
using platform::WindowKind;

// Fixed folders, except that a test can reset `config_folder` to act as a system whose
// configuration folder is unknown.
class FakeFolders : public platform::Folders {
public:
    std::optional<std::filesystem::path> config_folder = std::filesystem::path("/home/u/.config");
    std::optional<std::filesystem::path> config() const override { return config_folder; }
    std::filesystem::path temp() const override { return "/tmp"; }
    std::optional<std::filesystem::path> runtime() const override { return std::nullopt; }
};

// The configuration folder of `FakeFolders` plus the program's own folder name. It must change
// together with `config_folder` above.
const std::filesystem::path kDataFolder = "/home/u/.config/com.orvanta.desktop";

// One start of the program on fakes. A test first arranges stored settings, faults, arguments and
// step hooks, then calls `run()`, and afterwards reads the outcome from the fakes. A second start
// needs a second harness, with `files` copied over if it is to see the same disk.
struct Harness {
    FakeShell shell;
    FakeFolders folders;
    fakes::FakeFiles files;
    fakes::FakeProtector protector;
    SharedStates states;
    Environment env;
    SetupSteps steps;

    Harness() {
        env.arguments = {"/usr/bin/orvanta"};
        env.temp_folder = "/tmp";
    }

    // Settings as an earlier run left them.
    void stored(const nlohmann::json& patch) {
        // Writes through a real store on the same files and protector, so `run()` loads just what
        // the program itself would have saved, protected keys included. It must come before
        // `run()`.
        auto store = settings::Store::load(kDataFolder, files, protector);
        store->set(patch);
    }

    util::Result<std::shared_ptr<SetupContext>> run() {
        SetupPlatform platform{shell, folders, files, protector, states, env};
        // Kept in the harness, not on the stack, so the platform lives on after `run()` returns
        // and tests can go on clicking menus and delivering events.
        platform_ = std::make_unique<SetupPlatform>(platform);
        return setup(*platform_, steps);
    }

    // Declared last and so destroyed first, while the fakes it was built from still exist.
    std::unique_ptr<SetupPlatform> platform_;
};

TEST(Setup, FirstStartMakesWindowsTrayStatesAndOpensSettings) {
    Harness h;
    auto result = h.run();
    ASSERT_TRUE(result) << result.error;

    // The settings window comes last, and is there only because this first start has no key
    // stored.
    EXPECT_EQ(h.shell.created_order, (std::vector<std::string>{"toolbar", "popup", "phrases", "settings"}));
    struct Expected { const char* label; const char* page; WindowKind kind; double w, h; };
    for (const auto& e : {Expected{"toolbar", "toolbar.html", WindowKind::Overlay, 420, 60},
                          Expected{"popup", "popup.html", WindowKind::Overlay, 372, 200},
                          Expected{"phrases", "phrases.html", WindowKind::Picker, 484, 410}}) {
        const auto& w = h.shell.windows.at(e.label);
        EXPECT_EQ(w.spec.page, e.page);
        EXPECT_EQ(w.spec.kind, e.kind);
        EXPECT_EQ(w.spec.width, e.w);
        EXPECT_EQ(w.spec.height, e.h);
        EXPECT_EQ(w.spec.title, "Orvanta");
        // The three helper windows are created hidden at the start; only the settings window is
        // visible.
        EXPECT_FALSE(w.visible) << e.label;
    }

    const auto& settings = h.shell.windows.at("settings");
    EXPECT_EQ(settings.spec.page, "settings.html");
    EXPECT_TRUE(settings.visible);
    EXPECT_EQ(settings.spec.width, 900);
    EXPECT_EQ(settings.spec.height, 640);
    EXPECT_EQ(settings.spec.min_width, 720);
    EXPECT_EQ(settings.spec.min_height, 460);
    EXPECT_TRUE(settings.spec.centered);

    ASSERT_TRUE(h.shell.tray);
    EXPECT_EQ(h.shell.tray->tooltip, "Orvanta");
    EXPECT_EQ(h.shell.tray->texts.at("toggle"), "启用划词工具栏");
    EXPECT_EQ(h.shell.tray->texts.at("settings"), "设置…");
    EXPECT_EQ(h.shell.tray->texts.at("quit"), "退出");
    // Nothing is stored yet, so the mark shows the default, which is on.
    EXPECT_TRUE(h.shell.tray->checked.at("toggle"));
    const auto& menu = h.shell.tray->spec.menu;
    // The positions matter: the separator in third place sets "quit" apart from the two entries
    // before it.
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[2].kind, platform::TrayMenuEntry::Kind::Separator);
    EXPECT_EQ(menu[3].id, "quit");

    EXPECT_NE(h.states.find<settings::Store>(), nullptr);
    EXPECT_NE(h.states.find<Tray>(), nullptr);
    EXPECT_NE(h.states.find<platform::Shell>(), nullptr);
    EXPECT_EQ((*result.value)->data_folder, kDataFolder);
    EXPECT_TRUE(h.files.folders.count(kDataFolder));
}

// The window opens only if none of the three keys holds more than white space and the program was
// not started at login. Any one key is enough to keep it closed, and "--autostart" keeps it closed
// even with no key.
TEST(Setup, SettingsWindowAtStartFollowsKeysAndAutostart) {
    struct Case {
        const char* name;
        nlohmann::json stored;
        bool autostart;
        bool opens;
    };
    const Case cases[] = {
        {"no key", nlohmann::json::object(), false, true},
        {"DeepL key of spaces only", {{"apiKey", "  \t "}}, false, true},
        {"DeepL key", {{"apiKey", "k-1"}}, false, false},
        {"Qwen key", {{"qwenKey", "q"}}, false, false},
        {"DeepSeek key", {{"deepseekKey", "d"}}, false, false},
        {"no key, started at login", nlohmann::json::object(), true, false},
        {"key, started at login", {{"apiKey", "k"}}, true, false},
    };
    for (const auto& c : cases) {
        Harness h;
        // For an empty patch nothing is written, so those cases start with no settings file at
        // all.
        if (!c.stored.empty()) h.stored(c.stored);
        if (c.autostart) h.env.arguments.push_back("--autostart");
        ASSERT_TRUE(h.run()) << c.name;
        EXPECT_EQ(h.shell.has_window("settings"), c.opens) << c.name;
    }
}

TEST(Setup, TestProfileMovesTheDataFolder) {
    Harness h;
    // Only the letters and digits of the profile name are kept, so "QA run_2" gives the folder
    // "QArun2". It lies under the temp folder, away from the user's own settings.
    h.env.test_profile = "QA run_2";
    auto result = h.run();
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ((*result.value)->data_folder, std::filesystem::path("/tmp/orvanta-test-profiles/QArun2"));
}

// The windows and tray left behind show how far the setup got. A flow failure leaves no windows,
// so that step precedes them, while a hotkey failure leaves all three and the tray. A failed
// window ends the setup before the next one is created.
TEST(Setup, FailuresEndTheSetupAtTheirStep) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> fault;
        std::string error;  // empty: any error text
        std::vector<std::string> windows;  // created before the failure
        bool tray;
    };
    const Case cases[] = {
        {"configuration folder unknown", [](Harness& h) { h.folders.config_folder.reset(); }, "", {}, false},
        {"popup window", [](Harness& h) { h.shell.failing_windows.insert("popup"); }, "", {"toolbar"}, false},
        {"phrase picker window", [](Harness& h) { h.shell.failing_windows.insert("phrases"); }, "", {"toolbar", "popup"}, false},
        {"no default window icon", [](Harness& h) { h.shell.tray_result = platform::TrayResult::NoIcon; }, "icon",
         {"toolbar", "popup", "phrases"}, false},
        {"tray icon", [](Harness& h) { h.shell.tray_result = platform::TrayResult::Failed; }, "",
         {"toolbar", "popup", "phrases"}, false},
        {"flow threads", [](Harness& h) { h.steps.flow = [](SetupContext&) { return std::optional<std::string>("spawn hook thread"); }; },
         "spawn hook thread", {}, false},
        {"hotkey registrar", [](Harness& h) { h.steps.hotkeys = [](SetupContext&) { return std::optional<std::string>("registrar"); }; },
         "registrar", {"toolbar", "popup", "phrases"}, true},
    };
    for (const auto& c : cases) {
        Harness h;
        c.fault(h);
        auto result = h.run();
        ASSERT_FALSE(result) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(result.error, c.error) << c.name;
        }
        EXPECT_EQ(h.shell.created_order, c.windows) << c.name;
        EXPECT_EQ(h.shell.tray.has_value(), c.tray) << c.name;
        // The settings window opens after every step that can fail here, so no failed start may
        // show it, although no key is stored.
        EXPECT_FALSE(h.shell.has_window("settings")) << c.name;
    }
}

// Neither a file in the way nor a missing permission stops the start; the program then runs on
// settings held in memory.
TEST(Setup, DataFolderThatCannotBeCreatedIsIgnored) {
    const std::pair<const char*, void (*)(Harness&)> cases[] = {
        {"a file where the folder should be",
         [](Harness& h) { h.files.files[kDataFolder] = "a file where the folder should be"; }},
        {"the folder cannot be made (no permission)", [](Harness& h) { h.files.fail_folder.insert(kDataFolder); }},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        Harness h;
        fault(h);
        auto result = h.run();
        ASSERT_TRUE(result) << result.error;
        EXPECT_TRUE(h.shell.has_window("toolbar"));
        EXPECT_FALSE(h.files.folders.count(kDataFolder)) << "the folder was really not made";
        // Changes take effect in memory and are not saved.
        auto store = (*result.value)->store;
        settings::SaveReport report;
        store->set({{"uiLang", "en"}}, &report);
        // The report is how a caller learns that the change was not saved, since the value itself
        // reads back as new on the next line.
        EXPECT_FALSE(report.written());
        EXPECT_EQ(store->get_string("uiLang", ""), "en");
        EXPECT_EQ(h.files.content(kDataFolder / "settings.json"), "<missing>");
    }
}

// Records notifications from any thread and lets the test wait for them.
struct WaitableServices : fakes::FakeDesktopServices {
    std::optional<std::string> notify(const std::string& title, const std::string& body) override {
        // The notification may come from another thread, so the list is changed under the lock
        // that the waiting side also takes.
        std::lock_guard lock(mutex);
        notified.emplace_back(title, body);
        arrived.notify_all();
        return std::nullopt;
    }
    bool wait_for_notifications(std::size_t count) {
        std::unique_lock lock(mutex);
        // The condition is checked before waiting, so a notification that has already arrived is
        // not missed. After ten seconds without enough of them the result is false, and the test
        // fails instead of hanging.
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return notified.size() >= count; });
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<std::string, std::string>> notified;
};

TEST(Setup, AnUnreadableSettingsFileIsToldOnce) {
    Harness h;
    auto services = std::make_shared<WaitableServices>();
    // Must be in the shared states before `run()`, since the notification is sent through it
    // during the start.
    h.states.put<platform::DesktopServices>(services);
    // A UTF-8 byte order mark in front of otherwise valid JSON. The file as a whole counts as
    // unreadable, so its key and language are not picked up.
    const std::string broken = "\xEF\xBB\xBF{\"apiKey\": \"k\", \"uiLang\": \"en\"}";
    h.files.files[kDataFolder / "settings.json"] = broken;
    auto first = h.run();
    ASSERT_TRUE(first);
    // An assertion, because the next lines read the first entry, which must exist.
    ASSERT_TRUE(services->wait_for_notifications(1));
    EXPECT_EQ(services->notified[0].first, "Orvanta");
    EXPECT_NE(services->notified[0].second.find("settings.bad"), std::string::npos);
    // The damaged text is kept byte for byte, so the user can still recover settings from it.
    EXPECT_EQ(h.files.content(kDataFolder / "settings.bad"), broken);

    // The next start finds the same damage, already kept and told.
    Harness later;
    // The copied files include "settings.bad" from the first start, and that is what tells this
    // start that the damage is already known.
    later.files = h.files;
    later.states.put<platform::DesktopServices>(services);
    auto second = later.run();
    ASSERT_TRUE(second);
    EXPECT_FALSE((*second.value)->store->settings_newly_unreadable());
    // Taken because a late notification from another thread could still be changing the list.
    std::lock_guard lock(services->mutex);
    EXPECT_EQ(services->notified.size(), 1u);
}

TEST(Setup, SecretsThatArriveLateAreAnnouncedToThePages) {
    Harness h;
    h.stored({{"apiKey", "k-1"}});
    // Set only after the key was stored, so the key is on disk but cannot be read back yet when
    // the setup loads it.
    h.protector.set_keyring("answers late");
    auto result = h.run();
    ASSERT_TRUE(result);
    // The default "x" is not returned, so the key counts as present but empty while its secret is
    // still on the way.
    EXPECT_EQ((*result.value)->store->get_string("apiKey", "x"), "");
    h.protector.arrive();
    EXPECT_EQ((*result.value)->store->get_string("apiKey", ""), "k-1");
    const auto notices = h.shell.emitted_named("store:changed");
    ASSERT_EQ(notices.size(), 1u);
    // The notice names the changed setting but does not carry its value, so the secret itself is
    // not sent to the pages.
    EXPECT_EQ(notices[0].payload, nlohmann::json::array({"apiKey"}));
}

// Each hook checks what must already exist when it runs, or must not exist yet, and records a
// different name if that is wrong. The single comparison at the end therefore covers both the
// order of the steps and their place among the windows, the store and the tray.
TEST(Setup, StepsOfOtherSubsystemsRunInOrder) {
    Harness h;
    std::vector<std::string> order;
    h.steps.flow = [&](SetupContext& ctx) {
        order.push_back(h.shell.windows.empty() && ctx.store ? "flow" : "flow late");
        return std::optional<std::string>();
    };
    h.steps.windows_created = [&](SetupContext&) { order.push_back("windows"); };
    h.steps.hotkeys_state = [&](SetupContext& ctx) { order.push_back(ctx.tray ? "hotkeys state" : "hotkeys state early"); };
    h.steps.token_cache = [&](SetupContext&) { order.push_back("tokens"); };
    h.steps.hotkeys = [&](SetupContext&) { order.push_back("hotkeys"); return std::optional<std::string>(); };
    // Runs before the settings window opens. With no key stored that window does open in this
    // start, so a step run too late would be noticed.
    h.steps.autostart = [&](SetupContext&) {
        order.push_back(h.shell.has_window("settings") ? "autostart late" : "autostart");
    };
    ASSERT_TRUE(h.run());
    EXPECT_EQ(order, (std::vector<std::string>{"flow", "windows", "hotkeys state", "tokens", "hotkeys", "autostart"}));
}

TEST(Tray, ToggleFollowsTheStoreAndAnnouncesIt) {
    Harness h;
    h.stored({{"toolbarEnabled", false}});
    std::vector<std::string> hidden;
    // Counts how often the toolbar is asked to hide, which should happen only when it is switched
    // off.
    h.steps.hide_toolbar = [&](SetupContext&) { hidden.push_back("hide"); };
    auto result = h.run();
    ASSERT_TRUE(result);
    auto store = (*result.value)->store;
    EXPECT_FALSE(h.shell.tray->checked.at("toggle"));

    // From the stored false to true: the store, the mark and one notice to all windows change
    // together, and nothing is hidden.
    h.shell.click_menu("toggle");
    EXPECT_TRUE(store->get_bool("toolbarEnabled", false));
    EXPECT_TRUE(h.shell.tray->checked.at("toggle"));
    auto notices = h.shell.emitted_named("store:changed");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].target, "*");
    EXPECT_EQ(notices[0].payload, nlohmann::json::array({"toolbarEnabled"}));
    EXPECT_TRUE(hidden.empty());

    // The mark disagreeing with the store does not matter: the store decides.
    h.shell.tray->checked["toggle"] = false;
    // The store says true and the mark says off. The click inverts the store's value, giving
    // false, and then sets the mark from it; inverting the mark would have given true.
    h.shell.click_menu("toggle");
    EXPECT_FALSE(store->get_bool("toolbarEnabled", true));
    EXPECT_FALSE(h.shell.tray->checked.at("toggle"));
    EXPECT_EQ(hidden.size(), 1u);
}

TEST(Tray, MissingToolbarSettingStartsCheckedAndFirstToggleStoresFalse) {
    Harness h;
    // Other settings exist but not this one, which is what a settings file without the toolbar
    // choice looks like.
    h.stored({{"apiKey", "k"}});
    auto result = h.run();
    ASSERT_TRUE(result);
    EXPECT_TRUE(h.shell.tray->checked.at("toggle"));
    h.shell.click_menu("toggle");
    // Asked with a default of true, so the false can only come from a stored value.
    EXPECT_FALSE((*result.value)->store->get_bool("toolbarEnabled", true));
}

TEST(Tray, MenuAndIconEvents) {
    Harness h;
    // A stored key keeps the settings window closed at the start, so any window seen later was
    // opened by one of the events below.
    h.stored({{"apiKey", "k"}});
    ASSERT_TRUE(h.run());
    ASSERT_FALSE(h.shell.has_window("settings"));

    h.shell.tray_icon_event(TrayIconEvent::Other);
    // Menu ids must match exactly: a capital letter or a trailing space makes them unknown, and
    // unknown ids do nothing.
    h.shell.click_menu("Settings");
    h.shell.click_menu("quit ");
    EXPECT_FALSE(h.shell.has_window("settings"));
    EXPECT_FALSE(h.shell.exit_code);

    h.shell.tray_icon_event(TrayIconEvent::LeftRelease);
    EXPECT_TRUE(h.shell.windows.at("settings").visible);
    // Closing removes the window, so the next click has to create it again rather than bring it to
    // the front.
    h.shell.close_window("settings");
    h.shell.click_menu("settings");
    EXPECT_TRUE(h.shell.has_window("settings"));

    h.shell.click_menu("quit");
    EXPECT_EQ(h.shell.exit_code, 0);
}

TEST(Tray, LabelsReplaceTextsAndTooltipButNotTheMark) {
    Harness h;
    h.stored({{"toolbarEnabled", false}, {"apiKey", "k"}});
    ASSERT_TRUE(h.run());
    auto tray = h.states.find<Tray>();
    ASSERT_TRUE(tray);
    // Texts in the order toggle, settings, quit, tooltip. The mark is no part of them, so changing
    // the language cannot switch the toolbar on or off.
    ASSERT_TRUE(set_tray_labels(*tray, TrayLabels{"Selection toolbar", "Settings…", "Quit", "Orvanta 0.4 available"}));
    EXPECT_EQ(h.shell.tray->texts.at("toggle"), "Selection toolbar");
    EXPECT_EQ(h.shell.tray->texts.at("settings"), "Settings…");
    EXPECT_EQ(h.shell.tray->texts.at("quit"), "Quit");
    EXPECT_EQ(h.shell.tray->tooltip, "Orvanta 0.4 available");
    EXPECT_FALSE(h.shell.tray->checked.at("toggle"));
}

// No page gives the plain address. A given page always adds "#", even if nothing of it survives
// the filter, as with "公司" or an empty string.
TEST(SettingsWindow, AddressKeepsOnlyAsciiLettersAndDigits) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "settings.html"},
        {std::string("company"), "settings.html#company"},
        {std::string("../com pany_1!"), "settings.html#company1"},
        {std::string("公司"), "settings.html#"},
        {std::string(""), "settings.html#"},
    };
    for (const auto& [page, address] : cases) EXPECT_EQ(settings_page_address(page), address);
}

TEST(SettingsWindow, OpenWindowGetsThePageUnfilteredAndComesToFront) {
    FakeShell shell;
    // With no window open yet, the page name travels in the address and is filtered, so "com pany"
    // becomes "company" and no event is needed.
    show_settings_window(shell, std::string("com pany"));
    EXPECT_EQ(shell.windows.at("settings").spec.page, "settings.html#company");
    EXPECT_TRUE(shell.emitted.empty());

    shell.windows.at("settings").visible = false;  // minimised or behind others
    shell.windows.at("settings").focused = false;
    // The window now exists, so the name goes to it as an event, exactly as given. The call after
    // it has no page and only brings the window to the front, which is why just one event is
    // expected.
    show_settings_window(shell, std::string("com pany"));
    show_settings_window(shell, std::nullopt);
    auto pages = shell.emitted_named("settings:page");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].target, "settings");
    EXPECT_EQ(pages[0].payload, "com pany");
    EXPECT_TRUE(shell.windows.at("settings").visible);
    EXPECT_TRUE(shell.windows.at("settings").focused);
    EXPECT_EQ(shell.created_order.size(), 1u);
}

TEST(SecondInstance, OpensOrFrontsTheSettingsWindow) {
    FakeShell shell;
    // "--autostart" keeps the settings window closed on a first start but has no effect here:
    // starting the program again always shows the window.
    on_second_instance(shell, {{"/usr/bin/orvanta", "--autostart"}, "/"});
    EXPECT_EQ(shell.windows.at("settings").spec.page, "settings.html");
    shell.windows.at("settings").focused = false;
    on_second_instance(shell, {{"/usr/bin/orvanta"}, "/home"});
    EXPECT_TRUE(shell.windows.at("settings").focused);
    // No page is passed on, so a window that is already open stays on the page the user was
    // looking at.
    EXPECT_TRUE(shell.emitted.empty());
}

}  // namespace
}  // namespace orvanta::main
