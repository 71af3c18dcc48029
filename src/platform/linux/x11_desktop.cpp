#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/linux/x11_app_names.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/xtest_keys.h"
#include "util/unicode.h"

namespace orvanta::platform::linux_backend {

namespace {

struct ClassHint {
    std::string instance, name;
};

ClassHint class_hint(Display* d, ::Window w) {
    XClassHint hint{nullptr, nullptr};
    ClassHint out;
    if (XGetClassHint(d, w, &hint)) {
        if (hint.res_name) out.instance = hint.res_name;
        if (hint.res_class) out.name = hint.res_class;
    }
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return out;
}

std::string image_of(std::uint32_t pid) {
    if (pid == 0) return {};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<std::size_t>(n));
    // A replaced binary reads as "/usr/bin/app (deleted)".
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

std::optional<double> xft_dpi(Display* d) {
    const char* resources = XResourceManagerString(d);
    if (!resources) return std::nullopt;
    const char* p = std::strstr(resources, "Xft.dpi:");
    if (!p) return std::nullopt;
    const double v = std::strtod(p + 8, nullptr);
    if (v <= 0) return std::nullopt;
    return v;
}

bool key_down(const char keys[32], Display* d, KeySym sym) {
    const KeyCode kc = XKeysymToKeycode(d, sym);
    return kc != 0 && (keys[kc / 8] & (1 << (kc % 8))) != 0;
}

std::int64_t distance_to(const Rect& r, std::int64_t x, std::int64_t y) {
    const std::int64_t dx = x < r.x ? r.x - x : (x >= std::int64_t(r.x) + r.w ? x - (std::int64_t(r.x) + r.w - 1) : 0);
    const std::int64_t dy = y < r.y ? r.y - y : (y >= std::int64_t(r.y) + r.h ? y - (std::int64_t(r.y) + r.h - 1) : 0);
    return dx * dx + dy * dy;
}

// Net/DoubleClickTime from the XSETTINGS of the desktop's settings daemon (the protocol's
// binary layout, read by hand: no library of Debian parses it apart from GTK itself).
std::optional<std::uint32_t> xsettings_double_click(XDisplay& x) {
    Display* d = x.get();
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(d));
    const ::Window owner = XGetSelectionOwner(d, x.atom(selection.c_str()));
    if (owner == None) return std::nullopt;
    XErrorTrap trap(d);
    const auto p = x.property(owner, x.atom("_XSETTINGS_SETTINGS"));
    if (!trap.ok() || !p || p->format != 8 || p->bytes.size() < 12) return std::nullopt;
    const auto& b = p->bytes;
    const bool msb = b[0] != 0;
    auto card = [&](std::size_t at, int n) -> std::uint32_t {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t byte = b[at + static_cast<std::size_t>(msb ? i : n - 1 - i)];
            v = (v << 8) | byte;
        }
        return v;
    };
    auto pad4 = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
    const std::uint32_t count = card(8, 4);
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < count && at + 8 <= b.size(); ++i) {
        const std::uint8_t type = b[at];
        const std::size_t name_len = card(at + 2, 2);
        if (at + 4 + pad4(name_len) + 4 > b.size()) return std::nullopt;
        const std::string name(b.begin() + static_cast<long>(at + 4), b.begin() + static_cast<long>(at + 4 + name_len));
        at += 4 + pad4(name_len) + 4;  // the name, then the serial of its last change
        switch (type) {
            case 0:  // integer
                if (at + 4 > b.size()) return std::nullopt;
                if (name == "Net/DoubleClickTime") {
                    const auto v = static_cast<std::int32_t>(card(at, 4));
                    if (v > 0 && v < 5000) return static_cast<std::uint32_t>(v);
                    return std::nullopt;
                }
                at += 4;
                break;
            case 1:  // string
                if (at + 4 > b.size()) return std::nullopt;
                at += 4 + pad4(card(at, 4));
                break;
            case 2:  // colour
                at += 8;
                break;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

Modifiers query_modifiers(Display* d) {
    char keys[32] = {};
    XQueryKeymap(d, keys);
    Modifiers m;
    m.shift = key_down(keys, d, XK_Shift_L) || key_down(keys, d, XK_Shift_R);
    m.control = key_down(keys, d, XK_Control_L) || key_down(keys, d, XK_Control_R);
    m.alt = key_down(keys, d, XK_Alt_L) || key_down(keys, d, XK_Alt_R) || key_down(keys, d, XK_ISO_Level3_Shift);
    m.left_super = key_down(keys, d, XK_Super_L);
    m.right_super = key_down(keys, d, XK_Super_R);
    return m;
}

namespace {

// The key for a keysym; when no group of the keymap has it (a layout without Latin
// letters), the key at its place on a US keyboard (evdev keycodes), which applications
// match their Ctrl shortcuts against.
KeyCode key_for(Display* d, unsigned long keysym) {
    if (const KeyCode kc = XKeysymToKeycode(d, keysym)) return kc;
    switch (keysym) {
        case XK_a: return 38;
        case XK_c: return 54;
        case XK_v: return 55;
        case XK_z: return 52;
        case XK_BackSpace: return 22;
        case XK_Control_L: return 37;
        default: return 0;
    }
}

}  // namespace

void xtest_ctrl_chord(Display* d, unsigned long keysym) {
    const KeyCode ctrl = key_for(d, XK_Control_L);
    const KeyCode key = key_for(d, keysym);
    if (ctrl == 0 || key == 0) return;
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XFlush(d);
}

void xtest_tap(Display* d, unsigned long keysym) {
    const KeyCode key = key_for(d, keysym);
    if (key == 0) return;
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XFlush(d);
}

X11Desktop::X11Desktop(std::shared_ptr<InputState> input, CaretSource caret)
    : input_(std::move(input)), caret_(std::move(caret)), display_(std::make_unique<XDisplay>()) {
    if (display_->ok()) double_click_ms_ = xsettings_double_click(*display_).value_or(DOUBLE_CLICK_MS);
    mover_ = std::thread([this] { run_mover(); });
}

bool X11Desktop::ok() const { return display_->ok(); }

X11Desktop::~X11Desktop() {
    {
        std::lock_guard l(move_mutex_);
        stopping_ = true;
    }
    move_wake_.notify_all();
    mover_.join();
}

unsigned long X11Desktop::client_window(unsigned long w) {
    // The application's own window inside a window-manager frame is the one with WM_STATE.
    Display* d = display_->get();
    const Atom wm_state = display_->atom("WM_STATE");
    std::deque<::Window> queue{w};
    int visited = 0;
    while (!queue.empty() && visited < 256) {
        const ::Window cur = queue.front();
        queue.pop_front();
        ++visited;
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, cur, wm_state, 0, 0, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
                Success &&
            type != None) {
            if (data) XFree(data);
            return cur;
        }
        if (data) XFree(data);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, cur, &root, &parent, &children, &count) && children) {
            for (unsigned i = 0; i < count; ++i) queue.push_back(children[i]);
            XFree(children);
        }
    }
    return w;
}

unsigned long X11Desktop::top_level_of(unsigned long w) {
    Display* d = display_->get();
    for (int depth = 0; depth < 64 && w; ++depth) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
    return w;
}

WindowId X11Desktop::foreground_window() {
    std::lock_guard l(mutex_);
    if (!display_->ok()) return {};
    XErrorTrap trap(display_->get());
    const auto active = display_->property32(display_->root(), display_->atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    if (!active.empty() && active[0] != 0) return WindowId{active[0]};
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_->get(), &focus, &revert);
    if (focus == None || focus == PointerRoot) return {};
    const unsigned long top = top_level_of(focus);
    return top ? WindowId{client_window(top)} : WindowId{};
}

WindowId X11Desktop::window_at(std::int32_t x, std::int32_t y) {
    std::lock_guard l(mutex_);
    if (!display_->ok()) return {};
    Display* d = display_->get();
    XErrorTrap trap(d);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, display_->root(), &root, &parent, &children, &count) || !children) return {};
    WindowId found;
    for (unsigned i = count; i-- > 0;) {  // top of the stack first
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a)) continue;
        if (a.map_state != IsViewable || a.c_class != InputOutput) continue;
        if (x < a.x || y < a.y || x >= a.x + a.width || y >= a.y + a.height) continue;
        found = WindowId{client_window(children[i])};
        break;
    }
    XFree(children);
    return found;
}

std::uint32_t X11Desktop::window_pid(WindowId window) {
    if (!window) return 0;
    std::lock_guard l(mutex_);
    if (!display_->ok()) return 0;
    XErrorTrap trap(display_->get());
    const auto pid = display_->property32(window.value, display_->atom("_NET_WM_PID"), XA_CARDINAL);
    return pid.empty() ? 0 : static_cast<std::uint32_t>(pid[0]);
}

WindowFacts X11Desktop::window_facts(WindowId window) { return facts_of(window, true); }

WindowFacts X11Desktop::window_facts_without_caret(WindowId window) { return facts_of(window, false); }

WindowFacts X11Desktop::facts_of(WindowId window, bool with_caret) {
    WindowFacts facts;
    if (!window) return facts;
    const std::uint32_t pid = window_pid(window);
    bool foreground = false;
    {
        std::lock_guard l(mutex_);
        if (!display_->ok()) return facts;
        Display* d = display_->get();
        const ::Window w = window.value;
        XErrorTrap trap(d);
        facts.own_process = pid != 0 && pid == static_cast<std::uint32_t>(getpid());
        const ClassHint hint = class_hint(d, w);
        facts.class_name = util::to_valid_utf8(hint.name);

        const std::string path = image_of(pid);
        const auto slash = path.find_last_of('/');
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string listed = list_name_for(base, hint.instance, hint.name);
        if (!path.empty())
            facts.image_path = util::to_valid_utf8(path.substr(0, slash + 1) + listed);
        else if (listed != base)
            facts.image_path = listed;
        facts.terminal = is_terminal(base, hint.instance, hint.name);

        XWindowAttributes a;
        ::Window child = 0;
        int rx = 0, ry = 0;
        if (XGetWindowAttributes(d, w, &a) && XTranslateCoordinates(d, w, display_->root(), 0, 0, &rx, &ry, &child)) {
            Rect r{rx, ry, a.width, a.height};
            const auto extents =
                display_->property32(w, display_->atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);  // left right top bottom
            if (extents.size() == 4) {
                r.x -= static_cast<std::int32_t>(extents[0]);
                r.y -= static_cast<std::int32_t>(extents[2]);
                r.w += static_cast<std::int32_t>(extents[0] + extents[1]);
                r.h += static_cast<std::int32_t>(extents[2] + extents[3]);
            }
            if (trap.ok()) facts.rect = r;
        }
        const auto active = display_->property32(display_->root(), display_->atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        foreground = !active.empty() && active[0] == w;
    }
    if (with_caret && foreground && pid != 0 && caret_) facts.caret = caret_(pid);
    return facts;
}

UserState X11Desktop::user_state() {
    const WindowId fg = foreground_window();
    if (!fg) return UserState::normal;
    std::lock_guard l(mutex_);
    XErrorTrap trap(display_->get());
    const Atom full = display_->atom("_NET_WM_STATE_FULLSCREEN");
    for (auto s : display_->property32(fg.value, display_->atom("_NET_WM_STATE"), XA_ATOM))
        if (s == full) return UserState::full_screen;
    return UserState::normal;
}

std::optional<Point> X11Desktop::cursor_pos() {
    std::lock_guard l(mutex_);
    if (!display_->ok()) return std::nullopt;
    ::Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display_->get(), display_->root(), &root, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
    return Point{rx, ry};
}

bool X11Desktop::cursor_is_ibeam() { return input_ && input_->cursor_ibeam.load(std::memory_order_relaxed); }

MonitorFacts X11Desktop::monitor_at(std::int32_t x, std::int32_t y) {
    std::lock_guard l(mutex_);
    MonitorFacts out;
    if (!display_->ok()) return out;
    Display* d = display_->get();
    XErrorTrap trap(d);
    Rect best{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    int n = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(d, display_->root(), True, &n)) {
        std::int64_t best_distance = LLONG_MAX;
        for (int i = 0; i < n; ++i) {
            const Rect r{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
            const auto dist = distance_to(r, x, y);
            if (dist < best_distance) {
                best_distance = dist;
                best = r;
            }
        }
        XRRFreeMonitors(monitors);
    }
    Rect area = best;
    const auto workarea = display_->property32(display_->root(), display_->atom("_NET_WORKAREA"), XA_CARDINAL);
    const auto current = display_->property32(display_->root(), display_->atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL);
    const std::size_t desk = current.empty() ? 0 : current[0];
    if (workarea.size() >= (desk + 1) * 4) {
        // The work area spans all monitors; the part over this monitor is its work area.
        const std::int64_t wx = static_cast<long>(workarea[desk * 4]), wy = static_cast<long>(workarea[desk * 4 + 1]);
        const std::int64_t ww = static_cast<long>(workarea[desk * 4 + 2]), wh = static_cast<long>(workarea[desk * 4 + 3]);
        const std::int64_t left = std::max<std::int64_t>(best.x, wx), top = std::max<std::int64_t>(best.y, wy);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t(best.x) + best.w, wx + ww);
        const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(best.y) + best.h, wy + wh);
        if (right > left && bottom > top)
            area = Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
    }
    out.left = area.x;
    out.top = area.y;
    out.width = area.w;
    out.height = area.h;
    out.dpi = xft_dpi(d);
    return out;
}

std::uint32_t X11Desktop::last_input_tick() {
    return input_ ? input_->last_input.load(std::memory_order_relaxed) : 0;
}

Modifiers X11Desktop::modifiers_down() {
    std::lock_guard l(mutex_);
    if (!display_->ok()) return {};
    return query_modifiers(display_->get());
}

void X11Desktop::send_ctrl_chord(ChordKey key) {
    unsigned long sym = XK_a;
    switch (key) {
        case ChordKey::a: sym = XK_a; break;
        case ChordKey::c: sym = XK_c; break;
        case ChordKey::v: sym = XK_v; break;
        case ChordKey::z: sym = XK_z; break;
    }
    std::lock_guard l(mutex_);
    if (display_->ok()) xtest_ctrl_chord(display_->get(), sym);
}

void X11Desktop::send_key_tap(TapKey key) {
    (void)key;  // Backspace is the only key sent alone
    std::lock_guard l(mutex_);
    if (display_->ok()) xtest_tap(display_->get(), XK_BackSpace);
}

bool X11Desktop::set_foreground(WindowId window) {
    if (!window) return false;
    std::lock_guard l(mutex_);
    if (!display_->ok()) return false;
    Display* d = display_->get();
    XErrorTrap trap(d);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window.value;
    e.xclient.message_type = display_->atom("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager: window managers honour it without focus-stealing rules
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, display_->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XRaiseWindow(d, window.value);
    return trap.ok();
}

void X11Desktop::hide_window(WindowId window) {
    if (!window) return;
    std::lock_guard l(mutex_);
    if (!display_->ok()) return;
    XErrorTrap trap(display_->get());
    XWithdrawWindow(display_->get(), window.value, DefaultScreen(display_->get()));
    trap.ok();
}

void X11Desktop::move_window_async(WindowId window, std::int32_t x, std::int32_t y) {
    {
        std::lock_guard l(move_mutex_);
        pending_move_ = Move{window, x, y};  // only the latest position matters
    }
    move_wake_.notify_one();
}

void X11Desktop::run_mover() {
    while (true) {
        Move m;
        {
            std::unique_lock l(move_mutex_);
            move_wake_.wait(l, [this] { return stopping_ || pending_move_; });
            if (stopping_) return;
            m = *pending_move_;
            pending_move_.reset();
        }
        std::lock_guard l(mutex_);
        if (!display_->ok() || !m.window) continue;
        XErrorTrap trap(display_->get());
        XMoveWindow(display_->get(), m.window.value, m.x, m.y);
        XFlush(display_->get());
    }
}

}  // namespace orvanta::platform::linux_backend
