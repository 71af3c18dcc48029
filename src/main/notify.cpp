#include "main/notify.h"

namespace orvanta::main {

util::Result<nlohmann::json> notify(platform::DesktopServices& services, const std::string& title,
                                    const std::string& body) {
    if (auto error = services.notify(title, body)) return util::Result<nlohmann::json>::fail(*error);
    return util::Result<nlohmann::json>::ok(nullptr);
}

}  // namespace orvanta::main
