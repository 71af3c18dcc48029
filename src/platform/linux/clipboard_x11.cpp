#include "platform/linux/clipboard_x11.h"
#include "platform/linux/clipboard_x11_core.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <chrono>
#include <future>

#include "util/unicode.h"

namespace orvanta::platform::linux_backend {

namespace {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

std::string latin1_to_utf8(const Bytes& b) {
    std::string out;
    for (unsigned char c : b) util::append_utf8(out, c);
    return out;
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Values above this size are handed out in pieces of INCR_CHUNK bytes.
constexpr std::size_t INCR_ABOVE = 1u << 20;
constexpr std::size_t INCR_CHUNK = 256u * 1024;

}  // namespace

class ClipboardCore::Session final : public ClipboardSession {
public:
    Session(ClipboardCore& cb, ClipboardAccess access, std::unique_lock<std::mutex> lock)
        : cb_(cb), access_(access), lock_(std::move(lock)) {}
    ~Session() override {
        if (access_ == ClipboardAccess::write && changed_) {
            cb_.run([this] { cb_.publish(std::move(staged_)); });
        }
    }
    std::vector<ClipboardFormatInfo> formats() override {
        std::vector<ClipboardFormatInfo> out;
        cb_.run([&] { out = cb_.formats_now(); });
        return out;
    }
    std::optional<Bytes> read(std::uint32_t format) override {
        std::optional<Bytes> out;
        cb_.run([&] { out = cb_.read_now(format); });
        return out;
    }
    std::optional<std::string> read_text() override {
        std::optional<std::string> out;
        cb_.run([&] { out = cb_.text_now(); });
        return out;
    }
    void clear() override {
        if (access_ != ClipboardAccess::write) return;
        staged_.clear();
        changed_ = true;
    }
    bool put(std::uint32_t format, std::span<const std::uint8_t> bytes) override {
        if (access_ != ClipboardAccess::write || format == 0 || cb_.is_handle_target(format)) return false;
        Atom type = format;
        int fmt = 8;
        cb_.run([&] {
            if (auto it = cb_.seen_types_.find(format); it != cb_.seen_types_.end()) {
                type = it->second.first;
                fmt = it->second.second;
            }
        });
        add({static_cast<Atom>(format), type, fmt, Bytes(bytes.begin(), bytes.end())});
        return true;
    }
    bool put_text(std::string_view utf8) override {
        if (access_ != ClipboardAccess::write) return false;
        const Bytes b = bytes_of(utf8);
        add({cb_.utf8_, cb_.utf8_, 8, b});
        add({cb_.plain_utf8_, cb_.plain_utf8_, 8, b});
        add({cb_.text_, cb_.utf8_, 8, b});
        // STRING is Latin-1: characters beyond it become "?".
        Bytes latin;
        std::string_view rest = utf8;
        while (!rest.empty()) {
            const auto dec = util::decode_utf8(rest);
            rest.remove_prefix(dec.length);
            latin.push_back(dec.scalar < 0x100 ? static_cast<std::uint8_t>(dec.scalar) : '?');
        }
        add({XA_STRING, XA_STRING, 8, latin});
        return true;
    }
    void mark_private() override {
        if (access_ != ClipboardAccess::write) return;
        add({cb_.password_hint_, cb_.password_hint_, 8, bytes_of("secret")});
    }

private:
    void add(ClipboardCore::Item item) {
        for (auto& s : staged_)
            if (s.target == item.target) {
                s = std::move(item);
                changed_ = true;
                return;
            }
        staged_.push_back(std::move(item));
        changed_ = true;
    }

    ClipboardCore& cb_;
    ClipboardAccess access_;
    std::unique_lock<std::mutex> lock_;
    std::vector<ClipboardCore::Item> staged_;
    bool changed_ = false;
};

ClipboardCore::ClipboardCore() {
    display_ = std::make_unique<XDisplay>();
    if (!display_->ok()) return;
    thread_ = std::thread([this] { thread_main(); });
    run([] {});
}

ClipboardCore::~ClipboardCore() {
    stop_ = true;
    wake_.wake();
    if (thread_.joinable()) thread_.join();
}

bool ClipboardCore::run(std::function<void()> task, int timeout_ms) {
    if (!thread_.joinable()) return false;
    if (std::this_thread::get_id() == thread_.get_id()) {
        task();
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    {
        std::lock_guard l(tasks_mutex_);
        tasks_.push_back([task = std::move(task), done] {
            task();
            done->set_value();
        });
    }
    wake_.wake();
    return future.wait_for(std::chrono::milliseconds(timeout_ms)) == std::future_status::ready;
}

bool ClipboardCore::is_handle_target(Atom a) const {
    for (Atom h : handle_targets_)
        if (h == a) return true;
    return false;
}

void ClipboardCore::thread_main() {
    pthread_setname_np(pthread_self(), "ov-clipboard");
    Display* d = display_->get();
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(d, display_->root(), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
    clipboard_ = display_->atom("CLIPBOARD");
    targets_ = display_->atom("TARGETS");
    timestamp_ = display_->atom("TIMESTAMP");
    multiple_ = display_->atom("MULTIPLE");
    incr_ = display_->atom("INCR");
    utf8_ = display_->atom("UTF8_STRING");
    property_ = display_->atom("ORVANTA_CLIPBOARD");
    plain_utf8_ = display_->atom("text/plain;charset=utf-8");
    text_ = display_->atom("TEXT");
    password_hint_ = display_->atom("x-kde-passwordManagerHint");
    for (const char* name : {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION",
                             "INSERT_PROPERTY", "INCR", "_GTK_TEXT_BUFFER_CONTENTS"})
        handle_targets_.push_back(display_->atom(name));
    int fixes_error = 0;
    if (XFixesQueryExtension(d, &fixes_event_, &fixes_error)) {
        XFixesSelectSelectionInput(d, display_->root(), clipboard_,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    XFlush(d);
    ready_ = true;

    while (!stop_) {
        if (XPending(d) == 0) {
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
            if (fds[0].revents & (POLLERR | POLLHUP)) break;
        }
        wake_.drain();
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard l(tasks_mutex_);
            tasks.swap(tasks_);
        }
        for (auto& t : tasks) t();
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            handle_event(ev);
        }
        XFlush(d);
    }
    XDestroyWindow(d, window_);
}

void ClipboardCore::handle_event(XEvent& ev) {
    if (fixes_event_ && ev.type == fixes_event_ + XFixesSelectionNotify) {
        ++sequence_;
        return;
    }
    switch (ev.type) {
        case SelectionRequest:
            serve(ev.xselectionrequest);
            break;
        case PropertyNotify:
            if (ev.xproperty.state == PropertyDelete && ev.xproperty.window != window_)
                continue_transfer(ev.xproperty.window, ev.xproperty.atom);
            break;
        case SelectionClear:
            if (ev.xselectionclear.selection == clipboard_) {
                owned_ = false;
                served_.clear();
            }
            break;
        default:
            break;
    }
}

void ClipboardCore::serve(const XSelectionRequestEvent& r) {
    Display* d = display_->get();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    const Atom property = r.property == None ? r.target : r.property;
    XErrorTrap trap(d);
    if (owned_ && r.selection == clipboard_) {
        if (r.target == targets_) {
            std::vector<long> list = {static_cast<long>(targets_), static_cast<long>(timestamp_)};
            for (const auto& item : served_) list.push_back(static_cast<long>(item.target));
            XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            reply.property = property;
        } else if (r.target == timestamp_) {
            const long t = CurrentTime;
            XChangeProperty(d, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&t), 1);
            reply.property = property;
        } else {
            // Without INCR a value must fit in one request.
            const long max_bytes = std::max(XExtendedMaxRequestSize(d), XMaxRequestSize(d)) * 4 - 1024;
            for (const auto& item : served_) {
                if (item.target != r.target) continue;
                if (item.format == 8 && item.bytes.size() > INCR_ABOVE) {
                    // Announce the size, then hand out pieces as the requestor deletes them.
                    XSelectInput(d, r.requestor, PropertyChangeMask);
                    const long size = static_cast<long>(item.bytes.size());
                    XChangeProperty(d, r.requestor, property, incr_, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    transfers_.push_back({r.requestor, property, item.type, item.bytes, 0, false,
                                          std::chrono::steady_clock::now()});
                    reply.property = property;
                    break;
                }
                if (static_cast<long>(item.bytes.size()) > max_bytes) break;
                if (item.format == 32) {
                    std::vector<long> longs;
                    for (std::size_t i = 0; i + 3 < item.bytes.size(); i += 4)
                        longs.push_back(static_cast<long>(static_cast<std::uint32_t>(item.bytes[i]) |
                                                          (static_cast<std::uint32_t>(item.bytes[i + 1]) << 8) |
                                                          (static_cast<std::uint32_t>(item.bytes[i + 2]) << 16) |
                                                          (static_cast<std::uint32_t>(item.bytes[i + 3]) << 24)));
                    XChangeProperty(d, r.requestor, property, item.type, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(longs.data()), static_cast<int>(longs.size()));
                } else if (item.format == 16) {
                    std::vector<short> shorts;
                    for (std::size_t i = 0; i + 1 < item.bytes.size(); i += 2)
                        shorts.push_back(static_cast<short>(item.bytes[i] | (item.bytes[i + 1] << 8)));
                    XChangeProperty(d, r.requestor, property, item.type, 16, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(shorts.data()), static_cast<int>(shorts.size()));
                } else {
                    XChangeProperty(d, r.requestor, property, item.type, 8, PropModeReplace, item.bytes.data(),
                                    static_cast<int>(item.bytes.size()));
                }
                reply.property = property;
                break;
            }
        }
    }
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
}

void ClipboardCore::continue_transfer(::Window requestor, Atom property) {
    Display* d = display_->get();
    const auto now = std::chrono::steady_clock::now();
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        // A requestor that stopped reading is given up after a while.
        if (now - it->started > std::chrono::seconds(30)) {
            it = transfers_.erase(it);
            continue;
        }
        if (it->requestor != requestor || it->property != property) {
            ++it;
            continue;
        }
        XErrorTrap trap(d);
        if (it->finished) {
            XSelectInput(d, requestor, NoEventMask);
            trap.ok();
            it = transfers_.erase(it);
            continue;
        }
        const std::size_t n = std::min(INCR_CHUNK, it->data.size() - it->offset);
        XChangeProperty(d, requestor, property, it->type, 8, PropModeReplace, it->data.data() + it->offset,
                        static_cast<int>(n));
        it->offset += n;
        if (n == 0) it->finished = true;  // the empty piece closes the transfer
        if (!trap.ok()) {
            it = transfers_.erase(it);
            continue;
        }
        return;
    }
}

std::optional<XDisplay::Property> ClipboardCore::convert(Atom target, int timeout_ms) {
    Display* d = display_->get();
    XDeleteProperty(d, window_, property_);
    XConvertSelection(d, clipboard_, target, property_, window_, CurrentTime);
    XFlush(d);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    bool incremental = false;
    XDisplay::Property result;
    while (true) {
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (!incremental && ev.type == SelectionNotify && ev.xselection.selection == clipboard_ &&
                ev.xselection.target == target) {
                if (ev.xselection.property == None) return std::nullopt;
                auto p = display_->property(window_, property_, true);
                XFlush(d);
                if (!p) return std::nullopt;
                if (p->type != incr_) return p;
                incremental = true;  // the value follows in pieces, each announced by a new property
                continue;
            }
            if (incremental && ev.type == PropertyNotify && ev.xproperty.window == window_ &&
                ev.xproperty.atom == property_ && ev.xproperty.state == PropertyNewValue) {
                auto p = display_->property(window_, property_, true);
                XFlush(d);
                if (!p) return std::nullopt;
                if (p->bytes.empty()) return result;
                // Each piece gives the owner a new time-out: a large value takes a while.
                deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
                result.type = p->type;
                result.format = p->format;
                result.bytes.insert(result.bytes.end(), p->bytes.begin(), p->bytes.end());
                continue;
            }
            handle_event(ev);
        }
        const int left = ms_left(deadline);
        if (left == 0) return std::nullopt;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        if (poll(&fd, 1, left) < 0 && errno != EINTR) return std::nullopt;
    }
}

std::vector<ClipboardFormatInfo> ClipboardCore::formats_now() {
    std::vector<ClipboardFormatInfo> out;
    if (owned_) {
        for (const auto& item : served_) out.push_back({static_cast<std::uint32_t>(item.target), false});
        return out;
    }
    const auto p = convert(targets_, 1000);
    if (!p || p->format != 32) return out;
    for (std::size_t i = 0; i + 3 < p->bytes.size(); i += 4) {
        const std::uint32_t a = p->bytes[i] | (p->bytes[i + 1] << 8) | (p->bytes[i + 2] << 16) |
                                (static_cast<std::uint32_t>(p->bytes[i + 3]) << 24);
        if (a != 0) out.push_back({a, is_handle_target(a)});
    }
    return out;
}

std::optional<Bytes> ClipboardCore::read_now(Atom target) {
    if (owned_) {
        for (const auto& item : served_)
            if (item.target == target) return item.bytes;
        return std::nullopt;
    }
    if (is_handle_target(target)) return std::nullopt;
    auto p = convert(target, 1000);
    if (!p) return std::nullopt;
    seen_types_[target] = {p->type, p->format};
    return std::move(p->bytes);
}

std::optional<std::string> ClipboardCore::text_now() {
    if (auto utf8 = read_now(utf8_)) return util::to_valid_utf8(std::string(utf8->begin(), utf8->end()));
    if (auto latin = read_now(XA_STRING)) return latin1_to_utf8(*latin);
    return std::nullopt;
}

void ClipboardCore::publish(std::vector<Item> items) {
    Display* d = display_->get();
    served_ = std::move(items);
    XSetSelectionOwner(d, clipboard_, window_, CurrentTime);
    owned_ = XGetSelectionOwner(d, clipboard_) == window_;
    if (!owned_) served_.clear();
    XFlush(d);
}

std::unique_ptr<ClipboardSession> ClipboardCore::open(ClipboardAccess access) {
    if (!ready_) return nullptr;
    std::unique_lock lock(session_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return nullptr;
    return std::make_unique<Session>(*this, access, std::move(lock));
}

X11Clipboard::X11Clipboard() : core_(std::make_unique<ClipboardCore>()) {}
X11Clipboard::~X11Clipboard() = default;
bool X11Clipboard::ok() const { return core_->ok(); }
std::unique_ptr<ClipboardSession> X11Clipboard::open(ClipboardAccess access) { return core_->open(access); }
std::uint32_t X11Clipboard::sequence_number() { return core_->sequence_number(); }
void X11Clipboard::set_owner(WindowId window) { core_->set_owner(window); }

}  // namespace orvanta::platform::linux_backend
