#pragma once
// The operating system's start-at-login entry of the current user: the one entry that starts
// this program's executable with "--autostart" when the user logs in. Where and how the
// entry is kept is the backend's matter; the program asks only these three questions.
#include <optional>

namespace orvanta::platform {

class AutostartRegistrar {
public:
    virtual ~AutostartRegistrar() = default;

    // Whether the entry is in force for the current user (it exists, starts this program,
    // and the user has not switched it off in the system's list); nothing when that cannot
    // be told.
    virtual std::optional<bool> is_enabled() = 0;

    // Creates the entry (or makes an existing one start this program again). False when it
    // cannot be written.
    virtual bool enable() = 0;

    // Removes the entry; an entry that is already gone counts as removed. False when it
    // cannot be removed.
    virtual bool disable() = 0;
};

}  // namespace orvanta::platform
