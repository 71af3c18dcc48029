#pragma once
// The notification-area icon: Shell_NotifyIconW with a hidden top-level window of its own
// that receives the icon's events (version 4), the menu's commands and the broadcast
// "TaskbarCreated", after which the icon is added again (Explorer restarted and lost it).
// A right click opens the menu; a left button release is reported as such. Balloons
// (NIF_INFO) carry the program's notifications. Made and used on the thread that runs
// the window loop.
#include <memory>
#include <optional>
#include <string>

#include "platform/shell.h"

namespace orvanta::platform::windows_backend {

class NotifyIcon {
public:
    // `icon` is an HICON; null takes the executable's main icon, else the system's default.
    NotifyIcon(TraySpec spec, void* icon = nullptr);
    ~NotifyIcon();
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    // Builds the menu and adds the icon. Created: the icon is in the notification area;
    // NoIcon: no notification area answered (it is added when one announces itself);
    // Failed: the window or the menu could not be made.
    TrayResult create();
    void set_item_text(const std::string& id, const std::string& text);
    void set_item_checked(const std::string& id, bool checked);
    void set_tooltip(const std::string& text);
    // A balloon with title and body; the error text when it could not be shown.
    std::optional<std::string> show_balloon(const std::string& title, const std::string& body);

    // How many times the icon was added successfully (creation and every re-add).
    int times_added() const;
    // The hidden window that receives the icon's messages (an HWND).
    void* window() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta::platform::windows_backend
