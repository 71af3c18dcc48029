#include "platform/linux/atspi_accessibility.h"

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "util/unicode.h"

namespace orvanta::platform::linux_backend {

namespace {

// How long a question may take, on the bus and for the caller.
constexpr int DEADLINE_MS = 1000;

// A GObject reference that is released on the worker thread.
template <class T>
struct GRef {
    T* p = nullptr;
    GRef() = default;
    explicit GRef(T* adopt) : p(adopt) {}
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    GRef(GRef&& o) noexcept : p(o.p) { o.p = nullptr; }
    GRef& operator=(GRef&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    ~GRef() {
        if (p) g_object_unref(p);
    }
    explicit operator bool() const { return p != nullptr; }
};

void clear(GError*& e) {
    if (e) g_error_free(e);
    e = nullptr;
}

bool has_state(AtspiAccessible* a, AtspiStateType s) {
    GRef<AtspiStateSet> set(atspi_accessible_get_state_set(a));
    return set && atspi_state_set_contains(set.p, s);
}

std::string cut_units(const char* text, std::size_t max_units) {
    std::string out;
    std::string_view rest = text ? text : "";
    std::size_t units = 0;
    while (!rest.empty()) {
        const auto d = util::decode_utf8(rest);
        const std::size_t n = d.scalar > 0xFFFF ? 2 : 1;
        if (units + n > max_units) break;
        units += n;
        util::append_utf8(out, d.scalar);
        rest.remove_prefix(d.length);
    }
    return out;
}

}  // namespace

// Runs every libatspi call on one thread.
class AtspiWorker : public std::enable_shared_from_this<AtspiWorker> {
public:
    AtspiWorker() {
        thread_ = std::thread([this] { main(); });
    }
    ~AtspiWorker() {
        {
            std::lock_guard l(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    bool ready() {
        std::unique_lock l(mutex_);
        started_.wait(l, [this] { return initialised_.has_value(); });
        return *initialised_;
    }

    // Runs the task on the worker; false when it did not finish within the deadline.
    bool run(std::function<void()> task, int timeout_ms = DEADLINE_MS + 200) {
        if (std::this_thread::get_id() == thread_.get_id()) {
            task();
            return true;
        }
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        {
            std::lock_guard l(mutex_);
            tasks_.push_back([task = std::move(task), done] {
                task();
                done->set_value();
            });
        }
        wake_.notify_one();
        return future.wait_for(std::chrono::milliseconds(timeout_ms)) == std::future_status::ready;
    }
    void post(std::function<void()> task) {
        {
            std::lock_guard l(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

private:
    void main() {
        pthread_setname_np(pthread_self(), "ov-atspi");
        bool ok = AtspiAccessibility::bus_reachable() && atspi_init() >= 0;
        if (ok) atspi_set_timeout(DEADLINE_MS, DEADLINE_MS);
        {
            std::lock_guard l(mutex_);
            initialised_ = ok;
        }
        started_.notify_all();
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock l(mutex_);
                wake_.wait(l, [this] { return stop_ || !tasks_.empty(); });
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, started_;
    std::deque<std::function<void()>> tasks_;
    std::optional<bool> initialised_;
    bool stop_ = false;
    std::thread thread_;
};

namespace {

// The deepest focused descendant of one application, walking only what is showing.
void find_focused(AtspiAccessible* node, int depth, int& budget, GRef<AtspiAccessible>& best, int& best_depth) {
    if (budget-- <= 0 || depth > 40) return;
    GError* err = nullptr;
    const int n = atspi_accessible_get_child_count(node, &err);
    clear(err);
    if (n <= 0 || n > 2000) return;
    for (int i = 0; i < n && budget > 0; ++i) {
        GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &err));
        clear(err);
        if (!child) continue;
        GRef<AtspiStateSet> states(atspi_accessible_get_state_set(child.p));
        if (!states) continue;
        if (atspi_state_set_contains(states.p, ATSPI_STATE_FOCUSED) && depth + 1 > best_depth) {
            best = GRef<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(child.p)));
            best_depth = depth + 1;
        }
        if (!atspi_state_set_contains(states.p, ATSPI_STATE_SHOWING) &&
            !atspi_state_set_contains(states.p, ATSPI_STATE_FOCUSED))
            continue;
        find_focused(child.p, depth + 1, budget, best, best_depth);
    }
}

GRef<AtspiAccessible> focused_element(std::uint32_t pid) {
    GRef<AtspiAccessible> best;
    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return best;
    GError* err = nullptr;
    const int apps = atspi_accessible_get_child_count(desktop.p, &err);
    clear(err);
    const auto self = static_cast<std::uint32_t>(getpid());
    for (int i = 0; i < apps; ++i) {
        GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.p, i, &err));
        clear(err);
        if (!app) continue;
        const auto app_pid = static_cast<std::uint32_t>(atspi_accessible_get_process_id(app.p, &err));
        clear(err);
        // Our own windows answer on our main thread; they are never the target here.
        if (app_pid == self || (pid != 0 && app_pid != pid)) continue;
        int budget = 20000, depth = 0;
        find_focused(app.p, 0, budget, best, depth);
        if (best) break;
    }
    return best;
}

FocusedFacts facts_of(AtspiAccessible* a) {
    FocusedFacts f;
    GError* err = nullptr;
    const AtspiRole role = atspi_accessible_get_role(a, &err);
    clear(err);
    if (role == ATSPI_ROLE_PASSWORD_TEXT) {
        f.password = true;
        return f;
    }
    switch (role) {
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_SPIN_BUTTON:
            f.control_type = control_type::edit;
            break;
        case ATSPI_ROLE_TEXT:
            // GTK reports entries as single-line text.
            f.control_type = has_state(a, ATSPI_STATE_SINGLE_LINE) ? control_type::edit : control_type::document;
            break;
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_TERMINAL:
            f.control_type = control_type::document;
            break;
        case ATSPI_ROLE_LABEL:
        case ATSPI_ROLE_STATIC:
            f.control_type = control_type::text;
            break;
        default:
            break;
    }
    const bool editable = has_state(a, ATSPI_STATE_EDITABLE);
    GRef<AtspiText> text(atspi_accessible_get_text_iface(a));
    f.value = editable ? ValueState::writable : (text ? ValueState::read_only : ValueState::absent);
    if (!text) return f;
    std::vector<std::string> ranges;
    const int n = atspi_text_get_n_selections(text.p, &err);
    clear(err);
    for (int i = 0; i < n; ++i) {
        AtspiRange* r = atspi_text_get_selection(text.p, i, &err);
        clear(err);
        if (!r) continue;
        gchar* s = atspi_text_get_text(text.p, r->start_offset, r->end_offset, &err);
        clear(err);
        if (s) ranges.push_back(cut_units(s, max_range_text_units));
        g_free(s);
        g_free(r);
    }
    if (n <= 0) ranges.emplace_back();  // a caret without selection
    f.selection = std::move(ranges);
    return f;
}

class FocusedRange final : public TextRange {
public:
    FocusedRange(std::shared_ptr<AtspiWorker> worker, AtspiText* text, int start, int end, bool selection)
        : worker_(std::move(worker)), text_(text), start_(start), end_(end), selection_(selection) {}
    ~FocusedRange() override {
        AtspiText* t = text_;
        worker_->post([t] { g_object_unref(t); });
    }
    std::optional<bool> is_caret() override { return start_ == end_; }
    bool move_start_back(std::size_t characters) override {
        // AT-SPI offsets count characters (Unicode scalar values), as the caller does.
        const std::size_t back = std::min<std::size_t>(characters, static_cast<std::size_t>(start_));
        start_ -= static_cast<int>(back);
        return true;
    }
    std::optional<std::string> text() override {
        std::optional<std::string> out;
        worker_->run([&] {
            GError* err = nullptr;
            gchar* s = atspi_text_get_text(text_, start_, end_, &err);
            if (!err && s) out = util::to_valid_utf8(s);
            clear(err);
            g_free(s);
        });
        return out;
    }
    bool select() override {
        bool ok = false;
        worker_->run([&] {
            GError* err = nullptr;
            ok = selection_ ? atspi_text_set_selection(text_, 0, start_, end_, &err)
                            : atspi_text_add_selection(text_, start_, end_, &err);
            if (err) ok = false;
            clear(err);
        });
        return ok;
    }

private:
    std::shared_ptr<AtspiWorker> worker_;
    AtspiText* text_;
    int start_, end_;
    bool selection_;
};

}  // namespace

bool AtspiAccessibility::bus_reachable() {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
    if (direct && *direct) return true;
    if (!session || !*session) return false;
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (!bus) {
        clear(err);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                  nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, DEADLINE_MS,
                                                  nullptr, &err);
    const bool ok = reply != nullptr;
    if (reply) g_variant_unref(reply);
    clear(err);
    g_object_unref(bus);
    return ok;
}

AtspiAccessibility::AtspiAccessibility(std::function<std::uint32_t()> foreground_pid)
    : worker_(std::make_shared<AtspiWorker>()), foreground_pid_(std::move(foreground_pid)) {}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::has_client() { return worker_->ready(); }

std::optional<FocusedFacts> AtspiAccessibility::focused_facts() {
    if (!has_client()) return std::nullopt;
    const std::uint32_t pid = foreground_pid_ ? foreground_pid_() : 0;
    auto out = std::make_shared<std::optional<FocusedFacts>>();
    if (!worker_->run([out, pid] {
            GRef<AtspiAccessible> a = focused_element(pid);
            if (a) *out = facts_of(a.p);
        }))
        return std::nullopt;
    return *out;
}

std::optional<FocusedSelection> AtspiAccessibility::focused_selection() {
    if (!has_client()) return std::nullopt;
    const std::uint32_t pid = foreground_pid_ ? foreground_pid_() : 0;
    struct Found {
        bool present = false;
        bool password = false;
        int ranges = 0;
        AtspiText* text = nullptr;
        int start = 0, end = 0;
    };
    auto found = std::make_shared<Found>();
    const bool in_time = worker_->run([found, pid] {
        GRef<AtspiAccessible> a = focused_element(pid);
        if (!a) return;
        GError* err = nullptr;
        found->password = atspi_accessible_get_role(a.p, &err) == ATSPI_ROLE_PASSWORD_TEXT;
        clear(err);
        AtspiText* text = atspi_accessible_get_text_iface(a.p);
        if (!text) return;
        found->present = true;
        const int n = atspi_text_get_n_selections(text, &err);
        clear(err);
        if (n > 0) {
            AtspiRange* r = atspi_text_get_selection(text, 0, &err);
            clear(err);
            if (r) {
                found->start = r->start_offset;
                found->end = r->end_offset;
                g_free(r);
            }
            found->ranges = n;
        } else {
            found->start = found->end = atspi_text_get_caret_offset(text, &err);
            clear(err);
            found->ranges = 1;  // a caret is one empty range
        }
        found->text = text;
    });
    if (!in_time) {
        // The worker may still fill `found`; its reference is dropped there later.
        worker_->post([found] {
            if (found->text) g_object_unref(found->text);
            found->text = nullptr;
        });
        return std::nullopt;
    }
    if (!found->present) return std::nullopt;
    FocusedSelection s;
    s.password = found->password;
    s.range_count = static_cast<std::size_t>(found->ranges);
    s.first = std::make_unique<FocusedRange>(worker_, found->text, found->start, found->end, found->ranges > 0 &&
                                                                                              found->start != found->end);
    found->text = nullptr;
    return s;
}

std::optional<Rect> AtspiAccessibility::focused_caret(std::uint32_t pid) {
    if (!has_client()) return std::nullopt;
    auto out = std::make_shared<std::optional<Rect>>();
    if (!worker_->run([out, pid] {
            GRef<AtspiAccessible> a = focused_element(pid);
            if (!a) return;
            GRef<AtspiText> text(atspi_accessible_get_text_iface(a.p));
            if (!text) return;
            GError* err = nullptr;
            const int offset = atspi_text_get_caret_offset(text.p, &err);
            clear(err);
            if (offset < 0) return;
            AtspiRect* r = atspi_text_get_character_extents(text.p, offset, ATSPI_COORD_TYPE_SCREEN, &err);
            clear(err);
            if (r && r->width <= 0 && r->height <= 0 && offset > 0) {
                // At the end of the text there is no character: take the one before, right edge.
                g_free(r);
                r = atspi_text_get_character_extents(text.p, offset - 1, ATSPI_COORD_TYPE_SCREEN, &err);
                clear(err);
                if (r) {
                    r->x += r->width;
                    r->width = 0;
                }
            }
            if (r && r->height > 0) *out = Rect{r->x, r->y, r->width, r->height};
            g_free(r);
        }))
        return std::nullopt;
    return *out;
}

}  // namespace orvanta::platform::linux_backend
