#pragma once
// The outcome of a command or an operation that the pages see: a value, or a short
// lower-case error code ("window", "changed", "network"...) that the page turns into a message.
#include <optional>
#include <string>
#include <utility>

namespace orvanta::util {

template <class T>
struct Result {
    std::optional<T> value;
    std::string error;  // empty when value is set

    static Result ok(T v) { return Result{std::move(v), {}}; }
    static Result fail(std::string code) { return Result{std::nullopt, std::move(code)}; }
    bool has_value() const { return value.has_value(); }
    explicit operator bool() const { return value.has_value(); }
};

}  // namespace orvanta::util
