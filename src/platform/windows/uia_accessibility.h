#pragma once
// The accessibility layer on Windows: UI Automation, asked on a thread of its own
// ("ov-uia") that owns the one client (CUIAutomation in the multi-threaded apartment).
// Callers include the low-level keyboard hook, which must answer quickly: each question
// waits at most the deadline (a second) and a question that does not come back in time is
// absent, so a hung application never hangs the caller. A classic Edit control with
// ES_PASSWORD counts as a password field before UI Automation is asked.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/accessibility.h"
#include "platform/windows/ui_automation.h"

namespace orvanta::platform::windows_backend {

class UiaWorker;

class UiaAccessibility final : public Accessibility {
public:
    // Runs on the worker thread, once: answers the client with its reference, or null.
    using ClientMaker = std::function<uia::IUIAutomation*()>;

    // `make` defaults to CoCreateInstance of CUIAutomation (in-process server).
    explicit UiaAccessibility(std::chrono::milliseconds deadline = std::chrono::milliseconds(1000),
                              ClientMaker make = {});
    ~UiaAccessibility() override;
    UiaAccessibility(const UiaAccessibility&) = delete;
    UiaAccessibility& operator=(const UiaAccessibility&) = delete;

    bool has_client() override;
    std::optional<FocusedFacts> focused_facts() override;
    std::optional<FocusedSelection> focused_selection() override;
    bool focused_is_password() override;

private:
    std::shared_ptr<UiaWorker> worker_;
};

// CoCreateInstance of CUIAutomation; null when the class is not registered (wine 8).
uia::IUIAutomation* make_uia_client();

}  // namespace orvanta::platform::windows_backend
