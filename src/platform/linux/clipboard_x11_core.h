#pragma once
// The CLIPBOARD selection with plain Xlib on a connection and thread of its own
// ("ov-clipboard"). GTK's clipboard would need the main thread, which the clipboard
// sequences must never wait for; on our own thread the selection can be read and served
// while the main loop is busy.
//
// Reading converts each target from the current owner (INCR transfers included); writing
// makes our own window the owner and serves what was put until another program takes the
// clipboard. The sequence number counts owner changes (XFixes selection notify), ours
// included. The private mark is the one clipboard managers know:
// x-kde-passwordManagerHint = "secret".
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/clipboard.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/xi2_hooks.h"

namespace orvanta::platform::linux_backend {

class ClipboardCore final : public Clipboard {
public:
    ClipboardCore();
    ~ClipboardCore() override;

    bool ok() const { return ready_; }

    std::unique_ptr<ClipboardSession> open(ClipboardAccess access) override;
    std::uint32_t sequence_number() override { return sequence_.load(); }
    // The popup window names itself owner on Windows; on X11 our own clipboard window
    // always owns what we write, so this is only remembered.
    void set_owner(WindowId window) override { owner_ = window.value; }

    // One stored format: the target with the property type and format it is served with.
    struct Item {
        Atom target = 0;
        Atom type = 0;
        int format = 8;
        Bytes bytes;
    };

private:
    class Session;
    friend class Session;

    // Runs `task` on the clipboard thread and waits up to `timeout_ms` for it.
    bool run(std::function<void()> task, int timeout_ms = 3000);
    void thread_main();
    void handle_event(XEvent& ev);
    void serve(const XSelectionRequestEvent& request);
    // Converts the clipboard to `target`, waiting at most `timeout_ms` (on the thread).
    std::optional<XDisplay::Property> convert(Atom target, int timeout_ms);
    std::vector<ClipboardFormatInfo> formats_now();
    std::optional<Bytes> read_now(Atom target);
    std::optional<std::string> text_now();
    void publish(std::vector<Item> items);
    bool is_handle_target(Atom a) const;

    std::unique_ptr<XDisplay> display_;
    ::Window window_ = 0;
    Atom clipboard_ = 0, targets_ = 0, timestamp_ = 0, multiple_ = 0, incr_ = 0, utf8_ = 0, property_ = 0;
    Atom plain_utf8_ = 0, text_ = 0, password_hint_ = 0;
    std::vector<Atom> handle_targets_;
    int fixes_event_ = 0;
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> sequence_{1};
    std::atomic<std::uint64_t> owner_{0};

    // Touched only on the clipboard thread.
    bool owned_ = false;
    std::vector<Item> served_;
    std::map<Atom, std::pair<Atom, int>> seen_types_;  // target -> (type, format) as read last
    // Values too large for one request go out in pieces (INCR), one per property deletion.
    struct Transfer {
        ::Window requestor = 0;
        Atom property = 0;
        Atom type = 0;
        Bytes data;
        std::size_t offset = 0;
        bool finished = false;  // the closing empty piece is out
        std::chrono::steady_clock::time_point started;
    };
    std::vector<Transfer> transfers_;
    void continue_transfer(::Window requestor, Atom property);

    std::mutex tasks_mutex_;
    std::vector<std::function<void()>> tasks_;
    WakePipe wake_;
    std::mutex session_mutex_;  // one session at a time, like the system clipboard's lock
    std::thread thread_;
};

}  // namespace orvanta::platform::linux_backend
