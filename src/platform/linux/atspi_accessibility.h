#pragma once
// The accessibility layer on Linux: AT-SPI. libatspi is not thread-safe, shares its bus
// connection with GTK's own accessibility bridge when both live in one process, and ends
// the process when no accessibility bus can be reached. So the questions are asked by a
// helper process (orvanta-atspi-helper, next to the executable) when there is one, else
// by a worker thread of our own ("ov-atspi") after checking that the bus is reachable.
// Every question waits at most about a second; what does not come back in time is absent.
//
// The focused element is the deepest focused descendant of the foreground application
// (WebKit and other toolkits also mark the containers of the focus as focused).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/desktop.h"

namespace orvanta::platform::linux_backend {

// Where the questions go: the helper process or the in-process worker.
class AtspiChannel;

class AtspiAccessibility final : public Accessibility {
public:
    // `foreground_pid` names the process whose focus is wanted (0: any). `helper` is the
    // helper program; empty: $OV_ATSPI_HELPER, else orvanta-atspi-helper next to this
    // executable; when it cannot be started the in-process worker answers.
    explicit AtspiAccessibility(std::function<std::uint32_t()> foreground_pid, std::string helper = {});
    ~AtspiAccessibility() override;

    bool has_client() override;
    std::optional<FocusedFacts> focused_facts() override;
    std::optional<FocusedSelection> focused_selection() override;
    bool focused_is_password() override;

    // The caret of the focused element in screen pixels, when it belongs to `pid`.
    std::optional<Rect> focused_caret(std::uint32_t pid);
    // The questions go to a helper process.
    bool uses_helper() const;

private:
    std::shared_ptr<AtspiChannel> channel_;
    std::function<std::uint32_t()> foreground_pid_;
};

// The body of the helper process: answers the questions read from `fd` until it closes.
int run_atspi_helper(int fd);

}  // namespace orvanta::platform::linux_backend
