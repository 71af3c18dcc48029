#pragma once
// A start-at-login registrar that keeps the entry as one flag, records every call in order
// ("is_enabled", "enable", "disable") and can be made to fail each operation.
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"

namespace orvanta::fakes {

class FakeAutostart : public platform::AutostartRegistrar {
public:
    bool entry = false;
    bool fail_is_enabled = false;
    bool fail_enable = false;
    bool fail_disable = false;
    std::vector<std::string> calls;

    std::optional<bool> is_enabled() override;
    bool enable() override;
    bool disable() override;
};

}  // namespace orvanta::fakes
