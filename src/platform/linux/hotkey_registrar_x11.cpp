#include "platform/linux/hotkey_registrar_x11.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/linux/x11_display.h"

namespace orvanta::platform::linux_backend {
namespace {

// A grab must hold whatever the Caps Lock and Num Lock keys are doing, so each combination
// is grabbed with the four lock states.
constexpr std::array<unsigned, 4> lock_variants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned watched_modifiers = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

unsigned x_modifiers(std::uint8_t m) {
    unsigned out = 0;
    if (m & hotkey_modifier::ctrl) out |= ControlMask;
    if (m & hotkey_modifier::alt) out |= Mod1Mask;
    if (m & hotkey_modifier::shift) out |= ShiftMask;
    if (m & hotkey_modifier::super) out |= Mod4Mask;
    return out;
}

KeySym keysym_of(std::uint32_t key) {
    if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
    if (key >= '0' && key <= '9') return XK_0 + (key - '0');
    if (key >= key_f1 && key <= key_f24) return XK_F1 + (key - key_f1);
    return NoSymbol;
}

}  // namespace

struct X11HotkeyRegistrar::Impl {
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;  // X modifier mask without the lock keys
    };

    Impl();
    ~Impl();
    bool ok() const { return display_.ok() && thread_.joinable(); }
    bool register_hotkey(const Hotkey& hotkey);
    void unregister_hotkey(const Hotkey& hotkey);
    void set_handler(HotkeyHandler handler);

    std::optional<Grab> grab_for(const Hotkey& hotkey);
    void ungrab(const Grab& grab);
    bool watch_key_releases();
    void run();
    // Reads the events that have arrived; the caller holds x_mutex_.
    std::vector<std::pair<Hotkey, HotkeyState>> take_events();
    // The releases of held combinations whose key went up.
    void release_key(unsigned keycode, std::vector<std::pair<Hotkey, HotkeyState>>& out);
    // Makes the loop look at the event queue again: a call on the display from another
    // thread may have read events into it that the loop's poll cannot see.
    void wake();

    XDisplay display_;
    // Every call on display_ is made under this lock.
    std::mutex x_mutex_;
    std::map<Hotkey, Grab> grabbed_;
    // The XInput2 opcode, for the raw key releases (absent without XInput 2.2).
    std::optional<int> xi_opcode_;
    // Combinations reported pressed and not yet released.
    std::set<Hotkey> held_;

    std::mutex handler_mutex_;
    HotkeyHandler handler_;

    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

X11HotkeyRegistrar::X11HotkeyRegistrar() : impl_(std::make_unique<Impl>()) {}
X11HotkeyRegistrar::~X11HotkeyRegistrar() = default;
bool X11HotkeyRegistrar::ok() const { return impl_->ok(); }
bool X11HotkeyRegistrar::register_hotkey(const Hotkey& hotkey) { return impl_->register_hotkey(hotkey); }
void X11HotkeyRegistrar::unregister_hotkey(const Hotkey& hotkey) { impl_->unregister_hotkey(hotkey); }
void X11HotkeyRegistrar::set_handler(HotkeyHandler handler) { impl_->set_handler(std::move(handler)); }

X11HotkeyRegistrar::Impl::Impl() {
    if (!display_.ok()) return;
    // Held keys then repeat as presses without releases in between, so a repeat can be
    // told from a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_.get(), True, &supported);
    watch_key_releases();
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    thread_ = std::thread([this] { run(); });
}

void X11HotkeyRegistrar::Impl::wake() {
    if (wake_[1] < 0) return;
    const char byte = 1;
    [[maybe_unused]] auto n = write(wake_[1], &byte, 1);
}

X11HotkeyRegistrar::Impl::~Impl() {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard lock(x_mutex_);
        for (const auto& [hotkey, grab] : grabbed_) ungrab(grab);
        if (display_.ok()) XFlush(display_.get());
    }
    for (int fd : wake_) {
        if (fd >= 0) close(fd);
    }
}

std::optional<X11HotkeyRegistrar::Impl::Grab> X11HotkeyRegistrar::Impl::grab_for(const Hotkey& hotkey) {
    const KeySym sym = keysym_of(hotkey.key);
    if (sym == NoSymbol) return std::nullopt;
    const unsigned keycode = XKeysymToKeycode(display_.get(), sym);
    if (keycode == 0) return std::nullopt;
    return Grab{keycode, x_modifiers(hotkey.modifiers)};
}

// The keyboard is given back at each press (take_events), so the release goes to the focused
// window and never reaches us as a key event. Raw events reach every client that asks for
// them, grab or no grab, and the server sends none for its own auto-repeat: a raw release
// is the one sign that the user let go.
bool X11HotkeyRegistrar::Impl::watch_key_releases() {
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display_.get(), "XInputExtension", &opcode, &event, &error)) return false;
    int major = 2, minor = 2;
    if (XIQueryVersion(display_.get(), &major, &minor) != Success) return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_.get(), display_.root(), &mask, 1);
    xi_opcode_ = opcode;
    return true;
}

void X11HotkeyRegistrar::Impl::release_key(unsigned keycode, std::vector<std::pair<Hotkey, HotkeyState>>& out) {
    for (auto it = held_.begin(); it != held_.end();) {
        auto grab = grabbed_.find(*it);
        // A combination unregistered while held has no grab left; its key is let go all the same.
        if (grab == grabbed_.end() || grab->second.keycode == keycode) {
            if (grab != grabbed_.end()) out.emplace_back(*it, HotkeyState::released);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
}

void X11HotkeyRegistrar::Impl::ungrab(const Grab& grab) {
    for (unsigned lock : lock_variants)
        XUngrabKey(display_.get(), static_cast<int>(grab.keycode), grab.modifiers | lock, display_.root());
}

bool X11HotkeyRegistrar::Impl::register_hotkey(const Hotkey& hotkey) {
    if (!display_.ok()) return false;
    std::lock_guard lock(x_mutex_);
    // The server lets a client grab a combination it holds already; we answer as if it
    // were anyone else's.
    if (grabbed_.count(hotkey)) return false;
    const auto grab = grab_for(hotkey);
    if (!grab) return false;
    XErrorTrap trap(display_.get());
    for (unsigned variant : lock_variants)
        XGrabKey(display_.get(), static_cast<int>(grab->keycode), grab->modifiers | variant, display_.root(), False,
                 GrabModeAsync, GrabModeAsync);
    if (!trap.ok()) {
        // BadAccess: another client holds it. Release the variants we may have got.
        XErrorTrap cleanup(display_.get());
        ungrab(*grab);
        cleanup.ok();
        wake();
        return false;
    }
    grabbed_.emplace(hotkey, *grab);
    wake();
    return true;
}

void X11HotkeyRegistrar::Impl::unregister_hotkey(const Hotkey& hotkey) {
    if (!display_.ok()) return;
    std::lock_guard lock(x_mutex_);
    auto it = grabbed_.find(hotkey);
    if (it == grabbed_.end()) return;
    XErrorTrap trap(display_.get());
    ungrab(it->second);
    trap.ok();
    grabbed_.erase(it);
    wake();
}

void X11HotkeyRegistrar::Impl::set_handler(HotkeyHandler handler) {
    std::lock_guard lock(handler_mutex_);
    handler_ = std::move(handler);
}

std::vector<std::pair<Hotkey, HotkeyState>> X11HotkeyRegistrar::Impl::take_events() {
    std::vector<std::pair<Hotkey, HotkeyState>> out;
    while (XPending(display_.get()) > 0) {
        XEvent e;
        XNextEvent(display_.get(), &e);
        if (xi_opcode_ && e.type == GenericEvent && e.xcookie.extension == *xi_opcode_) {
            if (XGetEventData(display_.get(), &e.xcookie)) {
                if (e.xcookie.evtype == XI_RawKeyRelease) {
                    const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
                    release_key(static_cast<unsigned>(raw->detail), out);
                }
                XFreeEventData(display_.get(), &e.xcookie);
            }
            continue;
        }
        if (e.type != KeyPress && e.type != KeyRelease) continue;
        if (e.type == KeyRelease && XEventsQueued(display_.get(), QueuedAfterReading) > 0) {
            // Without detectable auto-repeat a held key arrives as release and press pairs
            // with one time stamp; such a pair is no release at all.
            XEvent next;
            XPeekEvent(display_.get(), &next);
            if (next.type == KeyPress && next.xkey.keycode == e.xkey.keycode && next.xkey.time == e.xkey.time) {
                XNextEvent(display_.get(), &next);
                continue;
            }
        }
        const unsigned mods = e.xkey.state & watched_modifiers;
        for (const auto& [hotkey, grab] : grabbed_) {
            if (grab.keycode == e.xkey.keycode && grab.modifiers == mods) {
                // A grabbed key holds the keyboard until it is released, and meanwhile the
                // focused application counts as unfocused (its input box reports no focus).
                // The actions read that box at once, so the keyboard is given back now.
                if (e.type == KeyPress) {
                    XUngrabKeyboard(display_.get(), e.xkey.time);
                    XFlush(display_.get());
                    held_.insert(hotkey);
                    out.emplace_back(hotkey, HotkeyState::pressed);
                } else {
                    release_key(e.xkey.keycode, out);
                }
                break;
            }
        }
    }
    return out;
}

void X11HotkeyRegistrar::Impl::run() {
    const int x_fd = ConnectionNumber(display_.get());
    while (!stopping_) {
        std::vector<std::pair<Hotkey, HotkeyState>> events;
        {
            std::lock_guard lock(x_mutex_);
            events = take_events();
        }
        if (!events.empty()) {
            HotkeyHandler handler;
            {
                std::lock_guard lock(handler_mutex_);
                handler = handler_;
            }
            // Called without our locks, so a handler may register or unregister.
            if (handler) {
                for (const auto& [hotkey, state] : events) handler(hotkey, state);
            }
            continue;
        }
        pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // No time-out: the calls of other threads wake the loop themselves (wake()), so a
        // quiet desktop costs no wake-ups here.
        poll(fds, 2, -1);
        char drained[64];
        while (read(wake_[0], drained, sizeof drained) > 0) {
        }
    }
}

}  // namespace orvanta::platform::linux_backend
