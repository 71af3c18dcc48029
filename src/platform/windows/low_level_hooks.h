#pragma once
// The low-level mouse and keyboard hooks (WH_MOUSE_LL, WH_KEYBOARD_LL). Each runs on the
// thread that installed it, in that thread's message loop; a handler's swallow verdict
// makes the hook procedure answer 1 without calling the next hook, so no window sees the
// event. The system calls a hook procedure with no context of ours, so each hook kind has
// one process-wide slot for the handler of the hook now installed.
#include <atomic>
#include <memory>

#include "platform/hooks.h"

namespace orvanta::platform::windows_backend {

class Win32Hooks final : public Hooks {
public:
    ~Win32Hooks() override;
    std::string run_mouse_hook(MouseHandler handler) override;
    void stop_mouse_hook() override;
    // The hook procedure swallows by its verdict alone; the areas are not needed here.
    void set_swallow_areas(std::optional<Rect> toolbar, std::optional<Rect> popup) override;
    std::unique_ptr<KeyHookSession> start_key_hook(KeyHandler handler) override;

private:
    std::atomic<unsigned long> mouse_thread_{0};
};

// The text of a system error code, as FormatMessageW gives it (without the line end).
std::string system_error_text(unsigned long code);

}  // namespace orvanta::platform::windows_backend
