// Page message decoding: any text a page script can post, read as the shell reads it, must
// decode or be refused, never crash; a decoded message keeps the types the shell relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/page_message.h"
#include "util/json_reader.h"

using orvanta::platform::PageMessage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)orvanta::platform::repeats_a_member(text);
    const auto message = orvanta::util::parse_page_json(text);
    if (!message) return 0;
    const auto decoded = orvanta::platform::decode_page_message(*message);
    if (!decoded) {
        if (decoded.error.rfind("bad message", 0) != 0) std::abort();
        return 0;
    }
    if (decoded.value->kind == PageMessage::Kind::invoke && !decoded.value->args.is_object()) std::abort();
    return 0;
}
