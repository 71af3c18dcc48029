#pragma once
// The accessibility layer on Linux: AT-SPI, asked from a worker thread of its own
// ("ov-atspi"), because libatspi is not thread-safe and must never be initialised without
// a reachable accessibility bus (it aborts the process then). Every question waits at most
// about a second; what does not come back in time is absent.
//
// The focused element is the deepest focused descendant of the foreground application
// (WebKit and other toolkits also mark the containers of the focus as focused).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/accessibility.h"
#include "platform/desktop.h"

namespace orvanta::platform::linux_backend {

class AtspiWorker;

class AtspiAccessibility final : public Accessibility {
public:
    // `foreground_pid` names the process whose focus is wanted (0: any).
    explicit AtspiAccessibility(std::function<std::uint32_t()> foreground_pid);
    ~AtspiAccessibility() override;

    bool has_client() override;
    std::optional<FocusedFacts> focused_facts() override;
    std::optional<FocusedSelection> focused_selection() override;

    // The caret of the focused element in screen pixels, when it belongs to `pid`.
    std::optional<Rect> focused_caret(std::uint32_t pid);

    // The accessibility bus can be reached (checked once, without libatspi).
    static bool bus_reachable();

private:
    std::shared_ptr<AtspiWorker> worker_;
    std::function<std::uint32_t()> foreground_pid_;
};

}  // namespace orvanta::platform::linux_backend
