#pragma once
// One instance per user session on Windows: a named mutex in the session's namespace is
// the guard, and a hidden message-only window of the first instance, found by its class,
// receives a later start's arguments and folder as WM_COPYDATA (JSON in UTF-8).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/single_instance.h"

namespace orvanta::platform::windows_backend {

class Win32SingleInstance final : public SingleInstance {
public:
    // `name` keys the guard and the window class (the application identifier).
    explicit Win32SingleInstance(std::wstring name);
    ~Win32SingleInstance() override;
    Win32SingleInstance(const Win32SingleInstance&) = delete;
    Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

    // In the first instance, call it on the thread that runs the window loop: the message
    // window belongs to that thread and `on_second` runs there.
    InstanceRole acquire(const InstanceMessage& mine, std::function<void(InstanceMessage)> on_second) override;
    // Why acquire answered Failed.
    const std::string& failure() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The hand-over message as it travels, and back; nothing for a message that is not one.
std::string encode_instance_message(const InstanceMessage& message);
std::optional<InstanceMessage> decode_instance_message(std::string_view bytes);

}  // namespace orvanta::platform::windows_backend
