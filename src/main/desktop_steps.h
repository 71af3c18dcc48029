#pragma once
// The desktop side of the setup on every backend: the backend's desktop, accessibility,
// clipboard and input hooks, with Flow, the hook channel, the key hook's state and the
// threads ov-mouse-hook and ov-flow; after the windows exist, the popup's window for the
// mouse hook and the window move and close handlers; the key hook's reaction to
// phraseHotkey and the toolbar's hide.
#include <functional>
#include <memory>

#include "flow/clipboard_ops.h"
#include "flow/flow.h"
#include "flow/hook_channel.h"
#include "flow/key_hook.h"
#include "flow/mouse_hook.h"
#include "main/debug_log.h"
#include "main/setup.h"
#include "platform/accessibility.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/hooks.h"
#include "platform/shell.h"

namespace orvanta::main {

// What a backend makes for the desktop side. Every member is set.
struct DesktopPlatform {
    std::unique_ptr<platform::Desktop> desktop;
    std::unique_ptr<platform::Accessibility> accessibility;
    std::unique_ptr<platform::Clipboard> clipboard;
    std::unique_ptr<platform::Hooks> hooks;
};

// Starts a detached thread with a name; false when it cannot be started.
using ThreadSpawner = std::function<bool(const char* name, std::function<void()> body)>;

// The spawner of detached std::threads that name themselves with the backend's function.
ThreadSpawner named_thread_spawner(void (*name_this_thread)(const char* name));

struct DesktopBackend {
    std::function<DesktopPlatform()> make;  // called once, by the setup's Flow step
    ThreadSpawner spawn;
};

// Everything the desktop steps make; it lives as long as the process.
struct DesktopParts {
    DesktopPlatform platform;
    std::unique_ptr<flow::ClipboardOps> clipboard_ops;
    std::unique_ptr<flow::MouseHook> mouse_hook;
    std::unique_ptr<flow::KeyHookState> key_hook;
    flow::HookSender channel = std::make_shared<flow::HookChannel>();
    // OV_DEBUG's trace of the capture decisions; lives as long as Flow's copies of its writer.
    std::unique_ptr<DebugLog> debug_log;
    std::shared_ptr<flow::Flow> flow;
};

// The steps flow, windows_created, store_reactions (phraseHotkey) and hide_toolbar. `parts`
// and `shell` must outlive the process's use of them.
SetupSteps desktop_steps(DesktopParts& parts, platform::Shell& shell, DesktopBackend backend);

}  // namespace orvanta::main
