#pragma once
// The system clipboard on X11 (the CLIPBOARD selection), served and read on a connection
// and thread of the backend's own; see clipboard_x11_core.h for how.
#include <memory>

#include "platform/clipboard.h"

namespace orvanta::platform::linux_backend {

class ClipboardCore;

class X11Clipboard final : public Clipboard {
public:
    X11Clipboard();
    ~X11Clipboard() override;
    // The X display could be opened and the clipboard thread runs.
    bool ok() const;

    std::unique_ptr<ClipboardSession> open(ClipboardAccess access) override;
    std::uint32_t sequence_number() override;
    void set_owner(WindowId window) override;

private:
    std::unique_ptr<ClipboardCore> core_;
};

}  // namespace orvanta::platform::linux_backend
