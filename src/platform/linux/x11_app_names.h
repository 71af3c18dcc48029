#pragma once
// How the application lists of the program (the chat applications, the default list of
// blocked applications, the console rule) meet what Linux reports: image names have no
// ".exe", and terminals share no window class. A known application is reported under the
// name the lists use; everything else keeps its own image name.
#include <string>
#include <string_view>

namespace orvanta::platform::linux_backend {

// The file name the lists know for a process, given its image file name and its window's
// WM_CLASS instance and class: "telegram.exe" for telegram-desktop, "KeePassXC.exe" for
// keepassxc; else the image name itself.
std::string list_name_for(std::string_view image_name, std::string_view wm_instance, std::string_view wm_class);

// The window belongs to a terminal emulator (where Ctrl+C interrupts instead of copying).
bool is_terminal(std::string_view image_name, std::string_view wm_instance, std::string_view wm_class);

}  // namespace orvanta::platform::linux_backend
