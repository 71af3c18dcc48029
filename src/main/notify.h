#pragma once
// `notify`: a desktop notification with the page's title and body, used as they come.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/desktop_services.h"
#include "util/result.h"

namespace orvanta::main {

// Null once the notification service took it; else its error text.
util::Result<nlohmann::json> notify(platform::DesktopServices& services, const std::string& title,
                                    const std::string& body);

}  // namespace orvanta::main
