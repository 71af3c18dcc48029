#include "main/api_keys.h"

#include "util/unicode.h"

namespace orvanta::main {

bool has_api_key(const settings::Store& store) {
    for (std::string_view key : {"apiKey", "qwenKey", "deepseekKey"}) {
        if (!util::trim_white_space(store.get_string(key, "")).empty()) return true;
    }
    return false;
}

}  // namespace orvanta::main
