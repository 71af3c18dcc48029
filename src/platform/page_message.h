#pragma once
// The messages a page posts to the shell through the page API (the same on every shell),
// decoded with every member's type checked: a message with a member of the wrong type is
// refused as a whole, never half read. Pure JSON work, so it is tested and fuzzed without
// a webview.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http.h"
#include "util/result.h"

namespace orvanta::platform {

struct PageMessage {
    enum class Kind { invoke, emit, fetch, cancel, drag, title };
    Kind kind = Kind::invoke;
    std::string command;       // invoke
    nlohmann::json args;       // invoke: an object
    std::string event;         // emit
    nlohmann::json payload;    // emit: any value
    long long id = 0;          // fetch, cancel: the page's request number
    HttpRequest request;       // fetch
    std::string title;         // title
};

// The message, or the reason it is refused ("bad message: ...").
util::Result<PageMessage> decode_page_message(const nlohmann::json& message);

// Whether JSON text names a member twice in one object, at any depth (the JSON reader would
// keep the last and hide the first). False for text that is no JSON at all.
bool repeats_a_member(std::string_view text);

// Members of a JSON object read with their type checked: `fallback` when the member is
// missing, nothing when it is there with another type.
std::optional<std::string> string_member(const nlohmann::json& object, std::string_view name, std::string fallback = {});
std::optional<long long> integer_member(const nlohmann::json& object, std::string_view name, long long fallback = 0);
std::optional<bool> bool_member(const nlohmann::json& object, std::string_view name, bool fallback = false);

}  // namespace orvanta::platform
