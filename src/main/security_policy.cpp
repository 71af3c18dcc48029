#include "main/security_policy.h"

namespace orvanta::main {

std::string page_security_policy(const std::vector<std::string>& script_sources) {
    std::string script = "script-src 'self'";
    for (const auto& source : script_sources) script += " " + source;
    return "default-src 'self'; " + script +
           "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'none'";
}

}  // namespace orvanta::main
