#pragma once
// Which writing system a message is mostly written in. The reply context uses it to tell an
// earlier exchange in another script from the current one.
#include <string_view>

namespace orvanta::memory {

// "arab", "cyrl", "hani", "latn", or "" when the text has no letter of these four classes.
// Ties go to the class listed later (arab < cyrl < hani < latn).
std::string_view dominant_script(std::string_view text);

}  // namespace orvanta::memory
