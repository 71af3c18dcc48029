#pragma once
// What the XInput2 listener of the mouse hook learns for everyone else: the time stamp of
// the last user input of any kind (X server milliseconds, the clock of hook events) and
// whether the cursor now shown is the text I-beam. Plain atomics, so reading them is
// hook-safe.
#include <atomic>
#include <cstdint>

namespace orvanta::platform::linux_backend {

struct InputState {
    std::atomic<std::uint32_t> last_input{0};
    std::atomic<bool> cursor_ibeam{false};
    std::atomic<bool> listening{false};
};

}  // namespace orvanta::platform::linux_backend
