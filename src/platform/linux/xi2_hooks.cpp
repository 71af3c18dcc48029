#include "platform/linux/xi2_hooks.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <set>
#include <string>

#include "platform/linux/xtest_keys.h"
#include "platform/linux/x11_display.h"
#include "util/stage_marks.h"

namespace orvanta::platform::linux_backend {

WakePipe::WakePipe() {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
}
WakePipe::~WakePipe() {
    for (int fd : fds_)
        if (fd >= 0) close(fd);
}
void WakePipe::wake() {
    const char b = 1;
    if (fds_[1] >= 0) [[maybe_unused]] auto n = write(fds_[1], &b, 1);
}
void WakePipe::drain() {
    char buf[64];
    while (fds_[0] >= 0 && read(fds_[0], buf, sizeof buf) > 0) {
    }
}

bool is_ibeam_cursor_name(const char* name) {
    if (!name) return false;
    return std::strcmp(name, "xterm") == 0 || std::strcmp(name, "text") == 0 || std::strcmp(name, "ibeam") == 0;
}

namespace {

// The key that types ";" on the US layout is the one XKB names AC10 (the tenth key of the
// home row), whatever the active layout makes it type; evdev's keycode for it is 47.
KeyCode us_semicolon_keycode(Display* d) {
    constexpr KeyCode evdev_ac10 = 47;
    XkbDescPtr desc = XkbGetKeyboard(d, XkbKeyNamesMask, XkbUseCoreKbd);
    if (!desc) return evdev_ac10;
    KeyCode found = 0;
    if (desc->names && desc->names->keys) {
        for (int kc = desc->min_key_code; kc <= desc->max_key_code && !found; ++kc)
            if (std::strncmp(desc->names->keys[kc].name, "AC10", XkbKeyNameLength) == 0) found = static_cast<KeyCode>(kc);
    }
    XkbFreeKeyboard(desc, 0, True);
    return found ? found : evdev_ac10;
}

// The XInput2 extension's opcode on a display, when version 2.2 or later is there.
std::optional<int> xi2_opcode(Display* d) {
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error)) return std::nullopt;
    int major = 2, minor = 2;
    if (XIQueryVersion(d, &major, &minor) != Success) return std::nullopt;
    return opcode;
}

void select_raw(Display* d, ::Window root, std::initializer_list<int> events) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int e : events) XISetMask(bits, e);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(d, root, &mask, 1);
}

// Blocks until the display has an event or the pipe is woken; false on a broken connection.
bool wait_for_input(Display* d, WakePipe& wake) {
    if (XPending(d) > 0) return true;
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
    const int r = poll(fds, 2, -1);
    if (r < 0) return errno == EINTR;
    if (fds[0].revents & (POLLERR | POLLHUP)) return false;
    return true;
}

MouseEventKind kind_of(int button, bool press) {
    switch (button) {
        case 1: return press ? MouseEventKind::left_down : MouseEventKind::left_up;
        case 2: return press ? MouseEventKind::middle_down : MouseEventKind::middle_up;
        case 3: return press ? MouseEventKind::right_down : MouseEventKind::right_up;
        case 4:
        case 5: return press ? MouseEventKind::wheel : MouseEventKind::other;
        case 6:
        case 7: return press ? MouseEventKind::wheel_horizontal : MouseEventKind::other;
        default: return MouseEventKind::other;
    }
}

// An input-only window over one of our floating windows. It takes the presses the window
// below must never see.
class Catcher {
public:
    Catcher(Display* d, ::Window root) : d_(d) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = ButtonPressMask | ButtonReleaseMask;
        window_ = XCreateWindow(d, root, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask,
                                &a);
        XStoreName(d, window_, "orvanta-catcher");
    }
    ~Catcher() { XDestroyWindow(d_, window_); }
    Catcher(const Catcher&) = delete;
    Catcher& operator=(const Catcher&) = delete;

    ::Window window() const { return window_; }
    bool mapped() const { return mapped_; }
    void cover(const std::optional<Rect>& r) {
        if (!r || r->w <= 0 || r->h <= 0) {
            if (mapped_) XUnmapWindow(d_, window_);
            mapped_ = false;
            return;
        }
        XMoveResizeWindow(d_, window_, r->x, r->y, static_cast<unsigned>(r->w), static_cast<unsigned>(r->h));
        XMapRaised(d_, window_);
        mapped_ = true;
    }
    void raise() {
        if (mapped_) XRaiseWindow(d_, window_);
    }
    // Hands a wheel turn to whatever is below, then covers it again.
    void replay_button(unsigned button) {
        XUnmapWindow(d_, window_);
        XTestFakeButtonEvent(d_, button, True, CurrentTime);
        XTestFakeButtonEvent(d_, button, False, CurrentTime);
        XMapRaised(d_, window_);
        XFlush(d_);
    }

private:
    Display* d_;
    ::Window window_ = 0;
    bool mapped_ = false;
};

}  // namespace

Xi2Hooks::Xi2Hooks(std::shared_ptr<InputState> input) : input_(std::move(input)) {}
Xi2Hooks::~Xi2Hooks() = default;

void Xi2Hooks::stop_mouse_hook() {
    stop_ = true;
    wake_.wake();
}

void Xi2Hooks::set_swallow_areas(std::optional<Rect> toolbar, std::optional<Rect> popup) {
    {
        std::lock_guard l(areas_mutex_);
        pending_areas_ = Areas{toolbar, popup};
    }
    wake_.wake();
}

std::string Xi2Hooks::run_mouse_hook(MouseHandler handler) {
    XDisplay display;
    if (!display.ok()) return "cannot open the X display";
    Display* d = display.get();
    const auto opcode = xi2_opcode(d);
    if (!opcode) return "the X server has no XInput 2.2";
    int fixes_event = 0, fixes_error = 0;
    const bool fixes = XFixesQueryExtension(d, &fixes_event, &fixes_error);
    const ::Window root = display.root();

    select_raw(d, root, {XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion, XI_RawKeyPress});
    XSelectInput(d, root, SubstructureNotifyMask);
    if (fixes) {
        XFixesSelectCursorInput(d, root, XFixesDisplayCursorNotifyMask);
        if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
            input_->cursor_ibeam = is_ibeam_cursor_name(image->name);
            XFree(image);
        }
    }
    Catcher toolbar(d, root), popup(d, root);
    XFlush(d);
    input_->listening = true;
    unsigned replayed_wheels = 0;

    auto deliver = [&](MouseEventKind kind, Time time) {
        ::Window r = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(d, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
        input_->last_input.store(static_cast<std::uint32_t>(time), std::memory_order_relaxed);
        // The verdict needs no action here: the catchers took the presses beforehand.
        (void)handler(MouseEvent{kind, rx, ry, static_cast<std::uint32_t>(time)});
    };

    while (!stop_) {
        if (!wait_for_input(d, wake_)) break;
        wake_.drain();
        if (stop_) break;
        std::optional<Areas> areas;
        {
            std::lock_guard l(areas_mutex_);
            areas.swap(pending_areas_);
        }
        if (areas) {
            toolbar.cover(areas->toolbar);
            popup.cover(areas->popup);
            XFlush(d);
        }
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == GenericEvent && ev.xcookie.extension == *opcode && XGetEventData(d, &ev.xcookie)) {
                const auto* raw = static_cast<const XIRawEvent*>(ev.xcookie.data);
                switch (ev.xcookie.evtype) {
                    case XI_RawButtonPress:
                    case XI_RawButtonRelease: {
                        const bool press = ev.xcookie.evtype == XI_RawButtonPress;
                        const MouseEventKind kind = kind_of(raw->detail, press);
                        if (!press && raw->detail >= 4 && raw->detail <= 7) break;  // a wheel has no release
                        if (press && raw->detail >= 4 && raw->detail <= 7 && replayed_wheels > 0) {
                            --replayed_wheels;  // our own replay of a turn already reported
                            break;
                        }
                        if (press) util::mark_stage(util::Stage::press);
                        else if (kind == MouseEventKind::left_up) util::mark_stage(util::Stage::release);
                        deliver(kind, raw->time);
                        break;
                    }
                    case XI_RawMotion:
                        // Coalesce a burst of motion: only the newest position matters.
                        if (XPending(d) > 0) {
                            XEvent next;
                            XPeekEvent(d, &next);
                            if (next.type == GenericEvent && next.xcookie.extension == *opcode &&
                                next.xcookie.evtype == XI_RawMotion) {
                                input_->last_input.store(static_cast<std::uint32_t>(raw->time),
                                                         std::memory_order_relaxed);
                                break;
                            }
                        }
                        deliver(MouseEventKind::move, raw->time);
                        break;
                    case XI_RawKeyPress:
                        input_->last_input.store(static_cast<std::uint32_t>(raw->time), std::memory_order_relaxed);
                        break;
                    default:
                        break;
                }
                XFreeEventData(d, &ev.xcookie);
                continue;
            }
            if (fixes && ev.type == fixes_event + XFixesCursorNotify) {
                const auto* c = reinterpret_cast<const XFixesCursorNotifyEvent*>(&ev);
                bool ibeam = false;
                if (c->cursor_name != None) {
                    if (char* name = XGetAtomName(d, c->cursor_name)) {
                        ibeam = is_ibeam_cursor_name(name);
                        XFree(name);
                    }
                }
                input_->cursor_ibeam.store(ibeam, std::memory_order_relaxed);
                continue;
            }
            if (ev.type == ButtonPress) {
                const ::Window w = ev.xbutton.window;
                Catcher* c = w == toolbar.window() ? &toolbar : w == popup.window() ? &popup : nullptr;
                if (c && ev.xbutton.button >= 4 && ev.xbutton.button <= 7) {
                    ++replayed_wheels;
                    c->replay_button(ev.xbutton.button);
                }
                continue;
            }
            if ((ev.type == MapNotify && ev.xmap.window != toolbar.window() && ev.xmap.window != popup.window()) ||
                (ev.type == ConfigureNotify && ev.xconfigure.window != toolbar.window() &&
                 ev.xconfigure.window != popup.window())) {
                // Another window came up or was restacked: stay on top of it.
                toolbar.raise();
                popup.raise();
            }
        }
        XFlush(d);
    }
    input_->listening = false;
    stop_ = false;
    return {};
}

namespace {

class Xi2KeySession final : public KeyHookSession {
public:
    explicit Xi2KeySession(KeyHandler handler) : handler_(std::move(handler)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Xi2KeySession() override { stop(); }

    KeyHookStatus status() const override {
        std::lock_guard l(mutex_);
        return status_;
    }
    KeyHookStatus wait_started() override {
        std::unique_lock l(mutex_);
        changed_.wait(l, [this] { return status_ != KeyHookStatus::starting; });
        return status_;
    }
    void stop() override {
        stop_ = true;
        wake_.wake();
        if (thread_.joinable()) thread_.join();
        std::lock_guard l(mutex_);
        status_ = KeyHookStatus::stopped;
    }

private:
    void set_status(KeyHookStatus s) {
        {
            std::lock_guard l(mutex_);
            status_ = s;
        }
        changed_.notify_all();
    }

    void run() {
        pthread_setname_np(pthread_self(), "ov-key-hook");
        XDisplay display;
        const auto opcode = display.ok() ? xi2_opcode(display.get()) : std::nullopt;
        if (!opcode) {
            set_status(KeyHookStatus::failed);
            return;
        }
        Display* d = display.get();
        select_raw(d, display.root(), {XI_RawKeyPress, XI_RawKeyRelease});
        // Keycodes are physical: a layout switch changes what the key types, not its code.
        const KeyCode semicolon = us_semicolon_keycode(d);
        const std::array<std::pair<KeySym, int>, 9> modifier_keys = {{{XK_Shift_L, 0},
                                                                       {XK_Shift_R, 0},
                                                                       {XK_Control_L, 1},
                                                                       {XK_Control_R, 1},
                                                                       {XK_Alt_L, 2},
                                                                       {XK_Alt_R, 2},
                                                                       {XK_ISO_Level3_Shift, 2},
                                                                       {XK_Super_L, 3},
                                                                       {XK_Super_R, 4}}};
        std::array<int, 256> role{};
        role.fill(-1);
        for (const auto& [sym, r] : modifier_keys)
            if (KeyCode kc = XKeysymToKeycode(d, sym)) role[kc] = r;
        // Modifiers already held when the hook starts.
        std::set<int> held;
        {
            char keys[32] = {};
            XQueryKeymap(d, keys);
            for (int kc = 0; kc < 256; ++kc)
                if (role[kc] >= 0 && (keys[kc / 8] & (1 << (kc % 8)))) held.insert(kc);
        }
        auto modifiers = [&] {
            Modifiers m;
            for (int kc : held) {
                switch (role[kc]) {
                    case 0: m.shift = true; break;
                    case 1: m.control = true; break;
                    case 2: m.alt = true; break;
                    case 3: m.left_super = true; break;
                    case 4: m.right_super = true; break;
                }
            }
            return m;
        };
        XFlush(d);
        set_status(KeyHookStatus::installed);

        while (!stop_) {
            if (!wait_for_input(d, wake_)) break;
            wake_.drain();
            while (!stop_ && XPending(d) > 0) {
                XEvent ev;
                XNextEvent(d, &ev);
                if (ev.type != GenericEvent || ev.xcookie.extension != *opcode || !XGetEventData(d, &ev.xcookie))
                    continue;
                const auto* raw = static_cast<const XIRawEvent*>(ev.xcookie.data);
                const int kc = raw->detail & 0xFF;
                const bool press = ev.xcookie.evtype == XI_RawKeyPress;
                const Time time = raw->time;
                XFreeEventData(d, &ev.xcookie);
                if (!press) {
                    held.erase(kc);
                    continue;
                }
                const std::uint32_t vk = kc == semicolon ? key_semicolon : 0x10000u + static_cast<std::uint32_t>(kc);
                const KeyEvent e{vk, static_cast<std::uint32_t>(time), modifiers()};
                if (role[kc] >= 0) held.insert(kc);
                if (handler_(e) == Verdict::swallow) {
                    // The key has already reached the application: take it back.
                    xtest_tap(d, XK_BackSpace);
                }
            }
        }
    }

    KeyHandler handler_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    KeyHookStatus status_ = KeyHookStatus::starting;
    std::atomic<bool> stop_{false};
    WakePipe wake_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<KeyHookSession> Xi2Hooks::start_key_hook(KeyHandler handler) {
    return std::make_unique<Xi2KeySession>(std::move(handler));
}

}  // namespace orvanta::platform::linux_backend
