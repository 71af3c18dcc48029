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
#include <chrono>
#include <cmath>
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

// Blocks until the display has an event or the pipe is woken (or `timeout_ms` passed, when
// not negative); false on a broken connection.
bool wait_for_input(Display* d, WakePipe& wake, int timeout_ms = -1) {
    if (XPending(d) > 0) return true;
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
    const int r = poll(fds, 2, timeout_ms);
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

// A passive, synchronous grab of every button, with any modifiers, on one of our floating
// windows, made from the hook's own connection. A press on the window activates it and
// freezes the pointer until allow() says where the press goes. Held only while the window
// takes presses: the interactive popup is managed by the window manager, whose own
// click-to-focus grab on it would otherwise be refused. X keeps a grab through unmapping,
// remapping and moving (the shell parks hidden windows rather than destroying them); only
// the window's destruction ends it. A window the shell made anew comes with its new id
// (set_floating_windows), and the grab moves to it.
class PressGrab {
    using Clock = std::chrono::steady_clock;

public:
    explicit PressGrab(Display* d) : d_(d) {}
    ~PressGrab() { release(); }
    PressGrab(const PressGrab&) = delete;
    PressGrab& operator=(const PressGrab&) = delete;

    // Holds the grab on `window` when `on`, else none. A refused grab (another client holds
    // one there: the window manager, for a moment, on a popup that stops being interactive)
    // is tried again at a later call once retry_in() has passed, less often the longer it
    // is refused.
    void want(::Window window, bool on) {
        if (window != window_) {
            release();
            window_ = window;
            wanted_ = false;
        }
        const bool was_wanted = wanted_;
        wanted_ = on && window_;
        if (!wanted_) {
            release();
            return;
        }
        if (held_) return;
        const auto now = Clock::now();
        if (!was_wanted) refusals_ = 0;
        else if (refusals_ > 0 && now < next_try_) return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_ButtonPress);
        XISetMask(bits, XI_ButtonRelease);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XIGrabModifiers any{static_cast<int>(XIAnyModifier), 0};
        // The pointer freezes at the press; the keyboard goes on.
        const int refused = XIGrabButton(d_, XIAllMasterDevices, XIAnyButton, window_, None, XIGrabModeSync,
                                         XIGrabModeAsync, False, &mask, 1, &any);
        held_ = refused == 0;
        if (held_) return;
        ++refusals_;
        next_try_ = now + std::min(first_retry * (1 << std::min(refusals_ - 1, 5)), last_retry);
    }
    bool held() const { return held_; }
    ::Window window() const { return window_; }
    bool wanted_but_refused() const { return wanted_ && !held_; }
    // How long until the next try of a refused grab (zero when due), absent when none waits.
    std::optional<Clock::duration> retry_in() const {
        if (!wanted_but_refused()) return std::nullopt;
        return std::max(next_try_ - Clock::now(), Clock::duration::zero());
    }

    static constexpr std::chrono::milliseconds first_retry{50};
    static constexpr std::chrono::milliseconds last_retry{1600};

private:
    void release() {
        if (!held_) return;
        XIGrabModifiers any{static_cast<int>(XIAnyModifier), 0};
        XIUngrabButton(d_, XIAllMasterDevices, XIAnyButton, window_, 1, &any);
        held_ = false;
    }

    Display* d_;
    ::Window window_ = 0;
    bool wanted_ = false;
    bool held_ = false;
    int refusals_ = 0;  // tries refused in a row
    Clock::time_point next_try_{};
};

// The press a grab of ours froze the pointer at, taken out of the queue; the server sends
// it right after the raw press it belongs to.
struct GrabbedPress {
    int device = 0;
    Time time = CurrentTime;
    std::optional<platform::Point> point;  // where it happened, when the event could be read
};

std::optional<GrabbedPress> take_grabbed_press(Display* d, int opcode) {
    XEvent ev;
    auto is_press = [](Display*, XEvent* e, XPointer arg) -> Bool {
        return e->type == GenericEvent && e->xcookie.extension == *reinterpret_cast<int*>(arg) &&
               e->xcookie.evtype == XI_ButtonPress;
    };
    if (!XCheckIfEvent(d, &ev, is_press, reinterpret_cast<XPointer>(&opcode))) return std::nullopt;
    GrabbedPress p;
    if (!XGetEventData(d, &ev.xcookie)) {
        // The pointer is frozen all the same: it is the client pointer that froze.
        XIGetClientPointer(d, None, &p.device);
        return p;
    }
    const auto* e = static_cast<const XIDeviceEvent*>(ev.xcookie.data);
    p.device = e->deviceid;
    p.time = e->time;
    p.point = platform::Point{static_cast<std::int32_t>(std::lround(e->root_x)),
                              static_cast<std::int32_t>(std::lround(e->root_y))};
    XFreeEventData(d, &ev.xcookie);
    return p;
}

// Lets a frozen pointer go on: a swallowed press and its release come to us alone, a passed
// one goes to the window as if no grab had caught it.
void allow(Display* d, const GrabbedPress& p, Verdict verdict) {
    XIAllowEvents(d, p.device, verdict == Verdict::swallow ? XIAsyncDevice : XIReplayDevice, p.time);
    XFlush(d);
}

}  // namespace

Xi2Hooks::Xi2Hooks(std::shared_ptr<InputState> input) : input_(std::move(input)) {}
Xi2Hooks::~Xi2Hooks() = default;

void Xi2Hooks::stop_mouse_hook() {
    stop_ = true;
    wake_.wake();
}

void Xi2Hooks::set_swallow_areas(std::optional<Rect> toolbar, std::optional<Rect> popup) {
    auto catches = [](const std::optional<Rect>& r) { return r && r->w > 0 && r->h > 0; };
    {
        std::lock_guard l(floating_mutex_);
        const bool t = catches(toolbar), p = catches(popup);
        if (t == floating_.toolbar_catches && p == floating_.popup_catches) return;  // a move: the grabs stay
        floating_.toolbar_catches = t;
        floating_.popup_catches = p;
        floating_changed_ = true;
    }
    wake_.wake();
}

void Xi2Hooks::set_floating_windows(WindowId toolbar, WindowId popup) {
    {
        std::lock_guard l(floating_mutex_);
        floating_.toolbar = toolbar;
        floating_.popup = popup;
        floating_changed_ = true;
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
    if (fixes) {
        XFixesSelectCursorInput(d, root, XFixesDisplayCursorNotifyMask);
        if (XFixesCursorImage* image = XFixesGetCursorImage(d)) {
            input_->cursor_ibeam = is_ibeam_cursor_name(image->name);
            XFree(image);
        }
    }
    PressGrab toolbar(d), popup(d);
    {
        std::lock_guard l(floating_mutex_);
        floating_changed_ = true;  // grab what an earlier run was told about
    }
    XFlush(d);
    input_->listening = true;

    auto update_grabs = [&] {
        Floating f;
        {
            std::lock_guard l(floating_mutex_);
            if (!floating_changed_ && !toolbar.wanted_but_refused() && !popup.wanted_but_refused()) return;
            floating_changed_ = false;
            f = floating_;
        }
        toolbar.want(static_cast<::Window>(f.toolbar.value), f.toolbar_catches);
        popup.want(static_cast<::Window>(f.popup.value), f.popup_catches);
        grabs_held_.store(int(toolbar.held()) | int(popup.held()) << 1, std::memory_order_relaxed);
        XFlush(d);
    };

    // Raw events carry no screen position: the pointer is read when the event is handled.
    // That read is a round trip, so a grab press that belongs to this raw press is in the
    // queue afterwards; its own position is exact, and the verdict decides where it goes.
    auto deliver = [&](MouseEventKind kind, Time time, bool press) {
        ::Window r = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(d, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
        input_->last_input.store(static_cast<std::uint32_t>(time), std::memory_order_relaxed);
        const auto grabbed = press ? take_grabbed_press(d, *opcode) : std::nullopt;
        if (grabbed && grabbed->point) {
            rx = grabbed->point->x;
            ry = grabbed->point->y;
        }
        MouseEvent e{kind, rx, ry, static_cast<std::uint32_t>(time)};
        // A press no grab caught, with the pointer not on our windows, is not theirs even
        // inside their rectangles (the cut margin of a card). The child of the root under
        // the pointer is judged by the input shapes, as the press was.
        e.off_own_windows = press && !grabbed && !(child && (child == toolbar.window() || child == popup.window()));
        const Verdict verdict = handler(e);
        if (grabbed) allow(d, *grabbed, verdict);
    };

    // Waits for input, or only until a refused grab is due again.
    auto retry_timeout_ms = [&]() -> int {
        std::optional<std::chrono::steady_clock::duration> due;
        for (const PressGrab* g : {&toolbar, &popup})
            if (const auto in = g->retry_in()) due = due ? std::min(*due, *in) : *in;
        if (!due) return -1;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*due).count());
    };

    while (!stop_) {
        if (!wait_for_input(d, wake_, retry_timeout_ms())) break;
        wake_.drain();
        if (stop_) break;
        update_grabs();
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
                        if (press) util::mark_stage(util::Stage::press);
                        else if (kind == MouseEventKind::left_up) util::mark_stage(util::Stage::release);
                        deliver(kind, raw->time, press);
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
                        deliver(MouseEventKind::move, raw->time, false);
                        break;
                    case XI_ButtonPress: {
                        // A grab press whose raw press never came: never leave the pointer
                        // frozen, hand the press on as if nothing had caught it.
                        const auto* e = static_cast<const XIDeviceEvent*>(ev.xcookie.data);
                        allow(d, GrabbedPress{e->deviceid, e->time, std::nullopt}, Verdict::pass);
                        break;
                    }
                    case XI_RawKeyPress:
                        input_->last_input.store(static_cast<std::uint32_t>(raw->time), std::memory_order_relaxed);
                        break;
                    default:  // the release of a swallowed press: nobody else gets it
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
        }
        update_grabs();
        XFlush(d);
    }
    input_->listening = false;
    grabs_held_ = 0;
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
