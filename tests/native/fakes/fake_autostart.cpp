#include "fakes/fake_autostart.h"

namespace orvanta::fakes {

std::optional<bool> FakeAutostart::is_enabled() {
    calls.push_back("is_enabled");
    if (fail_is_enabled) return std::nullopt;
    return entry;
}

bool FakeAutostart::enable() {
    calls.push_back("enable");
    if (fail_enable) return false;
    entry = true;
    return true;
}

bool FakeAutostart::disable() {
    calls.push_back("disable");
    if (fail_disable) return false;
    entry = false;
    return true;
}

}  // namespace orvanta::fakes
