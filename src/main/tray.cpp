#include "main/tray.h"

#include "main/identity.h"

namespace orvanta {

void Tray::set_labels(const main::TrayLabels& labels) {
    shell_.set_tray_item_text(toggle_id, labels.toggle);
    shell_.set_tray_item_text(settings_id, labels.settings);
    shell_.set_tray_item_text(quit_id, labels.quit);
    std::lock_guard lock(icon_mutex_);
    if (icon_present_) shell_.set_tray_tooltip(labels.tooltip);
}

void Tray::set_toggle_checked(bool checked) { shell_.set_tray_item_checked(toggle_id, checked); }

}  // namespace orvanta

namespace orvanta::main {

std::vector<platform::TrayMenuEntry> tray_menu(bool toolbar_enabled) {
    using Kind = platform::TrayMenuEntry::Kind;
    return {
        {Kind::Check, Tray::toggle_id, "启用划词工具栏", toolbar_enabled},
        {Kind::Item, Tray::settings_id, "设置…", false},
        {Kind::Separator, "", "", false},
        {Kind::Item, Tray::quit_id, "退出", false},
    };
}

util::Result<std::shared_ptr<Tray>> create_tray(platform::Shell& shell, const settings::Store& store,
                                                TrayActions actions) {
    platform::TraySpec spec;
    spec.tooltip = std::string(product_name);
    spec.menu = tray_menu(store.get_bool("toolbarEnabled", true));
    spec.on_menu = [actions](const std::string& id) { on_menu_event(actions, id); };
    spec.on_icon = [actions](platform::TrayIconEvent event) { on_tray_icon_event(actions, event); };
    switch (shell.create_tray(spec)) {
        case platform::TrayResult::Created: break;
        case platform::TrayResult::NoIcon: return util::Result<std::shared_ptr<Tray>>::fail("icon");
        case platform::TrayResult::Failed:
            return util::Result<std::shared_ptr<Tray>>::fail("the tray icon could not be created");
    }
    return util::Result<std::shared_ptr<Tray>>::ok(std::make_shared<Tray>(shell, true));
}

void on_menu_event(const TrayActions& actions, const std::string& id) {
    if (id == Tray::settings_id) {
        if (actions.show_settings) actions.show_settings();
    } else if (id == Tray::toggle_id) {
        if (actions.toggle_toolbar) actions.toggle_toolbar();
    } else if (id == Tray::quit_id) {
        if (actions.quit) actions.quit();
    }
}

void on_tray_icon_event(const TrayActions& actions, platform::TrayIconEvent event) {
    if (event == platform::TrayIconEvent::LeftRelease && actions.show_settings) actions.show_settings();
}

util::Result<nlohmann::json> set_tray_labels(Tray& tray, const TrayLabels& labels) {
    tray.set_labels(labels);
    return util::Result<nlohmann::json>::ok(nullptr);
}

}  // namespace orvanta::main
