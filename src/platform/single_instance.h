#pragma once
// One instance per user session. The first start takes the guard; a later start hands its
// working directory and arguments to the running instance and ends.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvanta::platform {

struct InstanceMessage {
    std::vector<std::string> args;  // the program path first
    std::string cwd;
};

enum class InstanceRole {
    First,      // the guard is ours; later starts are announced to the callback
    HandedOver, // a running instance got our message: exit with code 0
    Alone,      // a running instance exists but could not be reached: run on as usual
    Failed,     // the guard is ours but later starts could not reach us: do not start
};

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Called once, before any window, thread or file of the program exists. `on_second`
    // runs on the main thread of the first instance.
    virtual InstanceRole acquire(const InstanceMessage& mine,
                                 std::function<void(InstanceMessage)> on_second) = 0;
};

}  // namespace orvanta::platform
