#include "main/app_info.h"

#include "main/identity.h"

namespace orvanta::main {

std::string_view os_name() {
    // Decided by the compiler's target, so portable code needs no system header for it.
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

nlohmann::json app_info() {
    return {{"version", std::string(version)}, {"os", std::string(os_name())}, {"permissions", nlohmann::json::array()}};
}

}  // namespace orvanta::main
