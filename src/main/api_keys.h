#pragma once
// Whether the user has set up a translation service yet; without one the settings window
// opens at start (except at login).
#include "settings/store.h"

namespace orvanta::main {

// True when `apiKey`, `qwenKey` or `deepseekKey` (looked at in this order) holds a string
// that is not empty once white space is trimmed from both ends.
bool has_api_key(const settings::Store& store);

}  // namespace orvanta::main
