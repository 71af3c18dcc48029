#pragma once
// The notification-area icon with its menu: a check item that switches the selection
// toolbar on or off, an item that opens the settings window and one that quits. The menu
// opens on a right click; a left click (on release) opens the settings window.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "main/dispatcher_args.h"
#include "platform/shell.h"
#include "settings/store.h"
#include "util/result.h"

namespace orvanta {

// The shared state `tray`: the three menu items and the icon, kept for the life of the process.
class Tray {
public:
    static constexpr const char* toggle_id = "toggle";
    static constexpr const char* settings_id = "settings";
    static constexpr const char* quit_id = "quit";

    Tray(platform::Shell& shell, bool icon_present) : shell_(shell), icon_present_(icon_present) {}

    // Replaces the three item texts and the tooltip; the check mark is left alone.
    void set_labels(const main::TrayLabels& labels);
    // Sets the toggle item's mark without running its handler.
    void set_toggle_checked(bool checked);

private:
    platform::Shell& shell_;
    std::mutex icon_mutex_;  // held only while the tooltip is set
    bool icon_present_;
};

}  // namespace orvanta

namespace orvanta::main {

struct TrayActions {
    std::function<void()> show_settings;  // show_settings_window without a page
    std::function<void()> toggle_toolbar; // store the opposite of toolbarEnabled
    std::function<void()> quit;           // exit with code 0
};

// The menu as it is created, in Chinese; the popup page later sends the interface texts.
std::vector<platform::TrayMenuEntry> tray_menu(bool toolbar_enabled);

// Builds the menu and the icon. Fails with "icon" when the program has no default window
// icon (the caller stops the process) and with an error text when the tray cannot be made.
util::Result<std::shared_ptr<Tray>> create_tray(platform::Shell& shell, const settings::Store& store,
                                                TrayActions actions);

void on_menu_event(const TrayActions& actions, const std::string& id);
void on_tray_icon_event(const TrayActions& actions, platform::TrayIconEvent event);

// The command set_tray_labels.
util::Result<nlohmann::json> set_tray_labels(Tray& tray, const TrayLabels& labels);

}  // namespace orvanta::main
