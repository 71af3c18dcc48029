#include "platform/linux/atspi_client.h"

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "util/unicode.h"

namespace orvanta::platform::linux_backend::atspi_client {

namespace {

// How long one call on the bus may take.
constexpr int DEADLINE_MS = 1000;

// A GObject reference, released when it goes out of scope.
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

GRef<AtspiAccessible> ref_of(AtspiAccessible* a) { return GRef<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(a))); }

// The element the last walk found, with its application's process: the next selection
// usually happens in the same place, and one fresh state query then replaces the walk
// through the application's tree. Questions come one at a time (the helper's loop or the
// in-process worker), so the record needs no lock.
struct LastFocused {
    std::uint32_t pid = 0;
    GRef<AtspiAccessible> element;
};

LastFocused& last_focused() {
    static LastFocused last;
    return last;
}

bool still_focused(AtspiAccessible* a) {
    // Cached states would answer from before the user moved on.
    atspi_accessible_clear_cache(a);
    GRef<AtspiStateSet> set(atspi_accessible_get_state_set(a));
    return set && atspi_state_set_contains(set.p, ATSPI_STATE_FOCUSED) &&
           atspi_state_set_contains(set.p, ATSPI_STATE_SHOWING) && !atspi_state_set_contains(set.p, ATSPI_STATE_DEFUNCT);
}

GRef<AtspiAccessible> walk_to_focused(std::uint32_t pid) {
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

GRef<AtspiAccessible> focused_element(std::uint32_t pid) {
    LastFocused& last = last_focused();
    if (pid != 0 && last.pid == pid && last.element && still_focused(last.element.p)) return ref_of(last.element.p);
    GRef<AtspiAccessible> found = walk_to_focused(pid);
    last.pid = found ? pid : 0;
    last.element = found ? ref_of(found.p) : GRef<AtspiAccessible>();
    return found;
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


// Whether a connection to this address can be opened now (and closed again).
bool connectable(const char* address) {
    GError* err = nullptr;
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &err);
    clear(err);
    if (!c) return false;
    g_dbus_connection_close_sync(c, nullptr, nullptr);
    g_object_unref(c);
    return true;
}

// libatspi ends the process when it cannot connect, so the bus is tried first: its address
// as libatspi finds it ($AT_SPI_BUS_ADDRESS, else org.a11y.Bus on the session bus), and a
// connection to it.
bool bus_reachable() {
    if (const char* direct = std::getenv("AT_SPI_BUS_ADDRESS"); direct && *direct) return connectable(direct);
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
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
    clear(err);
    g_object_unref(bus);
    if (!reply) return false;
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    const bool ok = address && *address && connectable(address);
    g_variant_unref(reply);
    return ok;
}

}  // namespace

bool init() {
    if (!bus_reachable() || atspi_init() < 0) return false;
    atspi_set_timeout(DEADLINE_MS, DEADLINE_MS);
    return true;
}

std::optional<FocusedFacts> focused_facts(std::uint32_t pid) {
    GRef<AtspiAccessible> a = focused_element(pid);
    if (!a) return std::nullopt;
    return facts_of(a.p);
}

std::optional<bool> focused_is_password(std::uint32_t pid) {
    GRef<AtspiAccessible> a = focused_element(pid);
    if (!a) return std::nullopt;
    GError* err = nullptr;
    const bool password = atspi_accessible_get_role(a.p, &err) == ATSPI_ROLE_PASSWORD_TEXT;
    clear(err);
    return password;
}

std::optional<Selection> focused_selection(std::uint32_t pid) {
    GRef<AtspiAccessible> a = focused_element(pid);
    if (!a) return std::nullopt;
    GError* err = nullptr;
    Selection out;
    out.password = atspi_accessible_get_role(a.p, &err) == ATSPI_ROLE_PASSWORD_TEXT;
    clear(err);
    AtspiText* text = atspi_accessible_get_text_iface(a.p);
    if (!text) return std::nullopt;
    const int n = atspi_text_get_n_selections(text, &err);
    clear(err);
    if (n > 0) {
        if (AtspiRange* r = atspi_text_get_selection(text, 0, &err)) {
            out.start = r->start_offset;
            out.end = r->end_offset;
            g_free(r);
        }
        clear(err);
        out.ranges = n;
        out.had_selection = out.start != out.end;
    } else {
        out.start = out.end = atspi_text_get_caret_offset(text, &err);
        clear(err);
        out.ranges = 1;  // a caret is one empty range
    }
    out.text = text;
    return out;
}

std::optional<std::string> range_text(void* text, int start, int end) {
    GError* err = nullptr;
    gchar* s = atspi_text_get_text(static_cast<AtspiText*>(text), start, end, &err);
    std::optional<std::string> out;
    if (!err && s) out = util::to_valid_utf8(s);
    clear(err);
    g_free(s);
    return out;
}

bool range_select(void* text, int start, int end, bool had_selection) {
    GError* err = nullptr;
    auto* t = static_cast<AtspiText*>(text);
    bool ok = had_selection ? atspi_text_set_selection(t, 0, start, end, &err)
                            : atspi_text_add_selection(t, start, end, &err);
    if (err) ok = false;
    clear(err);
    return ok;
}

void release(void* text) {
    if (text) g_object_unref(text);
}

std::optional<Rect> focused_caret(std::uint32_t pid) {
    GRef<AtspiAccessible> a = focused_element(pid);
    if (!a) return std::nullopt;
    GRef<AtspiText> text(atspi_accessible_get_text_iface(a.p));
    if (!text) return std::nullopt;
    GError* err = nullptr;
    const int offset = atspi_text_get_caret_offset(text.p, &err);
    clear(err);
    if (offset < 0) return std::nullopt;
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
    std::optional<Rect> out;
    if (r && r->height > 0) out = Rect{r->x, r->y, r->width, r->height};
    g_free(r);
    return out;
}

}  // namespace orvanta::platform::linux_backend::atspi_client
