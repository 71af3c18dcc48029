/*
 * Shows web pages in GTK windows and a tray icon, and runs the main loop they all depend on.
 * Window commands such as show, hide, move and resize carry a label; they run at once on the main
 * thread and are posted to the loop from other threads, where the label is looked up in the
 * main-thread map of views. Pages load through the program's own scheme, call in through the `ov`
 * message handler and get their answer through a counted reply object, while events and fetch data
 * go back as scripts that call `window.__ovDeliver`. A label is claimed before its window is
 * built, so duplicates are refused without touching the map. Posted work waits until `run` has
 * started the loop.
 */
#include "platform/linux/gtk_shell.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>

#include "platform/linux/embedded_scripts.h"
#include "platform/page_message.h"
#include "platform/window_claims.h"
#include "util/json_reader.h"
#include "util/stage_marks.h"

namespace orvanta::platform::linux_backend {
namespace {

using nlohmann::json;

// A parked overlay window stays mapped far outside every screen with an empty input shape:
// an unmapped view runs no animation frames and no resize observers, and the toolbar page
// measures itself before its window is placed.
constexpr int kParkedX = -20000;
constexpr int kParkedY = -20000;

// Turns a value into text that can stand as an expression in a script: the string a"b becomes
// "a\"b", quotes included. Bytes that are not valid UTF-8 become U+FFFD; with the default error
// handler dump would throw instead.
std::string dump_for_script(const json& value) {
    // ASCII-only output is valid inside a script whatever the strings hold.
    return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

// A string shorter than the prefix compares unequal, because compare stops at the end of s; an
// empty prefix matches any string.
bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Draws a blue rounded square with a white ring; the caller owns the returned pixbuf and must
// unref it. All measures scale with size: at 64 the corner radius is 14.08 and the ring has radius
// 16.64 and line width 7.68, so it covers 12.8 to 20.48 pixels from the centre.
GdkPixbuf* draw_program_icon(int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const double r = size * 0.22;
    const double s = size;
    cairo_new_sub_path(cr);
    // The four corner arcs run clockwise from the top right. Cairo joins the end of one arc to the
    // start of the next with a straight line, which draws three sides; closing the path adds the
    // top one.
    cairo_arc(cr, s - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, s - r, s - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, s - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.15, 0.39, 0.92);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, s * 0.12);
    cairo_arc(cr, s / 2, s / 2, s * 0.26, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The pixels are copied into the pixbuf, so the surface can be destroyed right after.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
    cairo_surface_destroy(surface);
    return pixbuf;
}

// Where the visible card lies inside a floating window: the frame's padding around it and
// its corner radius, in CSS pixels.
struct CardInset {
    double top = 0, right = 0, bottom = 0, left = 0, radius = 0;
};

// The card of a w x h window as a region: its rectangle with the corners rounded, one row
// of pixels at a time inside the corner bands.
cairo_region_t* card_region(const CardInset& c, int w, int h) {
    // The caller owns the region and must destroy it, also when it comes back empty.
    cairo_region_t* region = cairo_region_create();
    const int x0 = static_cast<int>(std::lround(c.left));
    const int y0 = static_cast<int>(std::lround(c.top));
    const int x1 = w - static_cast<int>(std::lround(c.right));
    const int y1 = h - static_cast<int>(std::lround(c.bottom));
    // Insets that meet or cross leave no card, and the region stays empty. A 200 x 100 window with
    // insets of 10 gives x 10 to 190 and y 10 to 90; with left and right insets of 100 both edges
    // fall on x = 100 and nothing is left.
    if (x1 <= x0 || y1 <= y0) return region;
    // At most half the shorter side, so the bands of the upper and lower corners cannot overlap.
    const double r = std::min({c.radius, (x1 - x0) / 2.0, (y1 - y0) / 2.0});
    const int band = static_cast<int>(std::ceil(r));
    for (int y = y0; y < y1; ++y) {
        // The distance to the nearer of the top and bottom edges, so one formula serves both
        // corner bands.
        const int from_edge = std::min(y - y0, y1 - 1 - y);
        int inset = 0;
        if (from_edge < band) {
            // The circle is sampled at the middle of the pixel row. With r = 8 the outermost row
            // has dy = 7.5, the half chord is sqrt(64 - 56.25) = 2.78 and the row starts 5 pixels
            // in; at the eighth row dy is 0.5 and the inset rounds to 0. A tiny radius needs the
            // max: r = 0.2 gives dy = -0.3 and a negative number under the root.
            const double dy = r - (from_edge + 0.5);
            inset = static_cast<int>(std::lround(r - std::sqrt(std::max(0.0, r * r - dy * dy))));
        }
        const cairo_rectangle_int_t row{x0 + inset, y, std::max(0, x1 - x0 - 2 * inset), 1};
        cairo_region_union_rectangle(region, &row);
    }
    return region;
}

// Reads the card's inset from a loaded floating page: the frame element `ov-frame` and its
// first child, the card.
constexpr const char* kCardInsetScript = R"JS((() => {
  const frame = document.querySelector('.ov-frame');
  const card = frame && frame.firstElementChild;
  if (!card) return null;
  const f = getComputedStyle(frame);
  return [f.paddingTop, f.paddingRight, f.paddingBottom, f.paddingLeft,
          getComputedStyle(card).borderTopLeftRadius].map(parseFloat);
})())JS";

}  // namespace

// The record of one window, owned by the `views` map on the heap. Signal handlers hold its raw
// address as their data, so it must not move, and `forget` disconnects those handlers before the
// record is released.
struct View {
    // A label can be used again after its window is gone. Late work keeps label and serial
    // together, so it cannot reach a newer window of the same name.
    std::uint64_t serial = 0;
    std::string label;
    WindowSpec spec;
    GtkWidget* window = nullptr;
    WebKitWebView* web = nullptr;
    // Holds the reference from its creation; the task posted by `forget` gives it back.
    WebKitUserContentManager* ucm = nullptr;
    // Mapped but off-screen and taking no input. A parked window still counts as mapped for GTK,
    // so visibility has to be judged from both.
    bool parked = false;
    // Whether an overlay may take the focus at present. The flag survives parking, and `unpark`
    // uses it to hand the window back to the window manager.
    bool interactive = false;
    // Without a compositing manager the transparent margin around a floating page's card
    // shows black, so the window is cut to the card (the page's frame padding and the card's
    // corner radius, read once the page has loaded).
    bool cut_to_card = false;
    // Empty until the page's script has returned its measures, and again when a page has no card;
    // no cut is made while it is empty.
    std::optional<CardInset> card;
    std::optional<std::pair<int, int>> placed_size;  // the size last asked for, CSS px
    // Screen position in physical pixels from the latest configure event, used to drop repeats.
    // Parking clears it, so a window shown again at the same spot is reported again.
    std::optional<std::pair<int, int>> last_position;
    std::map<long long, HttpRequestId> fetches;  // page request id -> facility request id
    std::string unchecked_uri;  // one address let past the navigation rule (tests only)
    GtkShell::Impl* impl = nullptr;
};

// One clickable menu entry. The handler id is kept so that the entry's mark can be changed without
// its signal running.
struct TrayItem {
    GtkWidget* widget = nullptr;
    gulong handler = 0;
    bool check = false;
};

constexpr double kFootprintPollSeconds = 300;
// At each footprint check a web process above a share of its memory limit gives memory back:
// above the first share it collects its garbage and empties the caches that are cheap to fill
// again, above the second it also drops what is dear to rebuild; nothing is ever killed. The
// footprint counts the process's own memory, not the pages of its libraries: the floating
// windows' process has about 16 MB of it once it has given back, 23 MB after the three windows
// were shown and more with every use, so the first share (20 MB) makes each check after use
// give back 6 to 8 MB. The second is far above anything these pages reach.
constexpr unsigned kWebMemoryLimitMb = 60;
constexpr double kGiveBackShare = 0.33;
// Of the 60 MB limit the first share is 19.8 MB and this one 57 MB.
constexpr double kGiveBackAllShare = 0.95;

struct GtkShell::Impl {
    ShellConfig config;
    GtkShell* self = nullptr;
    // Decides whether a task runs at once or is posted. `run` sets it again to the thread that
    // runs the loop.
    std::thread::id main_thread = std::this_thread::get_id();
    GMainLoop* loop = nullptr;
    // Atomic, because an exit can be requested from any thread while the main thread reads both
    // values.
    std::atomic<bool> exit_requested{false};
    std::atomic<int> exit_code{0};

    // These handlers are plain members without a lock, stored directly on the caller's thread and
    // read when events arrive. Set them before the loop runs or on the main thread.
    PageCommandHandler command_handler;
    std::function<void(const std::string&, int, int)> moved_handler;
    std::function<void(const std::string&)> closed_handler;

    WindowClaims claims;  // label -> X window id once built
    std::map<std::string, std::unique_ptr<View>> views;        // main thread only
    // Counts up by one for each window built, so two windows under the same label differ in
    // serial.
    std::uint64_t next_serial = 1;
    WebKitWebContext* context = nullptr;
    // The settings window's own context: its web process ends when the window closes, and with
    // it everything the page held (a view of the shared context would leave it in the floating
    // windows' process). Both share one website data manager, so one network process.
    WebKitWebContext* ordinary_context = nullptr;
    WebKitWebView* related = nullptr;  // the first floating view: later views share its web process

    GtkStatusIcon* status_icon = nullptr;
    GtkWidget* menu = nullptr;
    std::map<std::string, TrayItem> tray_items;
    // The ids in menu order; the map above sorts them by name and loses that order.
    std::vector<std::string> tray_order;
    // A copy kept for the life of the tray, because menu and icon events look up their callbacks
    // here when they happen.
    TraySpec tray_spec;

    std::string origin_prefix() const { return config.scheme + "://" + config.host + "/"; }

    bool on_main() const { return std::this_thread::get_id() == main_thread; }

    // Queues a task for the main loop from any thread. The function is boxed on the heap because
    // GLib carries a single pointer, and the destroy callback frees it when the source goes,
    // whether or not it ran. Default priority puts tasks ahead of GTK's redraws, and tasks of
    // equal priority run in the order they were posted.
    void post(std::function<void()> task) {
        auto* boxed = new std::function<void()>(std::move(task));
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                // Removes the source, so a task runs once.
                return G_SOURCE_REMOVE;
            },
            boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // On the main thread the task is finished when this returns; from another thread it runs
    // later. Captures must therefore be copies, and a call on the main thread can overtake one
    // that another thread posted before it.
    void on_main_do(std::function<void()> task) {
        if (on_main()) task();
        else post(std::move(task));
    }

    // Main thread only. The pointer is good until the window is destroyed, so work that runs in a
    // later loop turn must look the label up again rather than keep it.
    View* find(const std::string& label) {
        auto it = views.find(label);
        return it == views.end() ? nullptr : it->second.get();
    }

    // ---- windows
    void setup_context() {
        if (!context) context = new_context(nullptr);
    }

    // A context that shares `shared_data` (its network process) when one is given.
    WebKitWebContext* new_context(WebKitWebsiteDataManager* shared_data) {
        // The web process measures its own footprint by reading all of /proc/self/smaps at
        // every poll: at the default 30 s that was most of its idle cost. Pages this small
        // never come near a memory limit, so a poll every few minutes is enough.
        WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_poll_interval(pressure, kFootprintPollSeconds);
        webkit_memory_pressure_settings_set_memory_limit(pressure, kWebMemoryLimitMb);
        // WebKit expects the conservative threshold to be below the strict one whenever either is
        // set, so the values and the order of these two calls belong together. No kill threshold
        // is set.
        webkit_memory_pressure_settings_set_conservative_threshold(pressure, kGiveBackShare);
        webkit_memory_pressure_settings_set_strict_threshold(pressure, kGiveBackAllShare);
        // The pressure settings can be given only at construction, hence g_object_new. Without a
        // shared manager the property name is null, which ends the argument list there, and the
        // remaining arguments are not read.
        WebKitWebContext* made = WEBKIT_WEB_CONTEXT(g_object_new(
            WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure,
            shared_data ? "website-data-manager" : nullptr, shared_data, nullptr));
        // The context has its own copy of the settings by now.
        webkit_memory_pressure_settings_free(pressure);
        webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // Schemes are registered per context, so each new context needs this before it loads a
        // page. The raw `this` is handed over, so the Impl must outlive the requests of the
        // context.
        webkit_web_context_register_uri_scheme(
            made, config.scheme.c_str(),
            [](WebKitURISchemeRequest* request, gpointer data) {
                static_cast<Impl*>(data)->serve(request);
            },
            this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(made);
        webkit_security_manager_register_uri_scheme_as_secure(security, config.scheme.c_str());
        return made;
    }

    // Answers a page request from memory. The host is checked on the full address, since the path
    // alone looks the same for any host; a foreign host, a missing path, no page source in the
    // configuration or an unknown path all end in "not found".
    void serve(WebKitURISchemeRequest* request) {
        const std::string uri = webkit_uri_scheme_request_get_uri(request);
        const char* raw_path = webkit_uri_scheme_request_get_path(request);
        std::optional<PageAsset> asset;
        if (starts_with(uri, origin_prefix()) && raw_path && config.page) asset = config.page(raw_path);
        if (!asset) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        const gsize size = asset->bytes.size();
        // The asset dies when this function returns, while WebKit reads the stream later. The
        // stream gets its own copy and frees it with g_free.
        gpointer copy = g_memdup2(asset->bytes.data(), size);
        GInputStream* stream = g_memory_input_stream_new_from_data(copy, static_cast<gssize>(size), g_free);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
        webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
        // Tested as a prefix, so a type such as "text/html; charset=utf-8" gets the policy too.
        // Scripts, styles and images go out without it, as the policy applies to the document that
        // loads them.
        if (starts_with(asset->content_type, "text/html") && !config.security_policy.empty())
            soup_message_headers_append(headers, "Content-Security-Policy", config.security_policy.c_str());
        // The response takes over the headers, so they are not released here, unlike the response
        // and the stream.
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
    }

    // Scripts run at document start, before the page's own, in the top frame and on addresses of
    // our origin only. The preload scripts are added first and so run ahead of the page API.
    void add_user_scripts(WebKitUserContentManager* ucm, const std::string& label) {
        const std::string allow = origin_prefix() + "*";
        const gchar* allow_list[] = {allow.c_str(), nullptr};
        auto add = [&](const std::string& source) {
            WebKitUserScript* script = webkit_user_script_new(
                source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
            webkit_user_content_manager_add_script(ucm, script);
            webkit_user_script_unref(script);
        };
        for (const auto& s : config.preload_scripts) add(s);
        // Wraps the function body and calls it at once; for the label popup the text ends in
        // })("popup"); after the body. The line breaks around the body keep a line comment at its
        // end from swallowing the closing brace.
        add("(function (label) {\n" + std::string(page_api_js()) + "\n})(" + dump_for_script(label) + ");");
    }

    // Builds the window and its web view, starts the page and then publishes the record. Runs on
    // the main thread with the label already claimed; on false the caller gives the claim back.
    // The order matters: visual before realize, scripts before load, realize before the X window
    // id is read.
    bool build_window(const WindowSpec& spec) {
        setup_context();
        auto view = std::make_unique<View>();
        view->serial = next_serial++;
        view->label = spec.label;
        view->spec = spec;
        view->impl = this;
        View* v = view.get();

        GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        if (!win) return false;
        v->window = win;
        gtk_window_set_title(GTK_WINDOW(win), spec.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(win), static_cast<int>(std::ceil(spec.width)),
                                    static_cast<int>(std::ceil(spec.height)));
        const bool floating = spec.kind != WindowKind::Ordinary;
        if (floating) {
            gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
            gtk_window_set_resizable(GTK_WINDOW(win), FALSE);
            gtk_window_set_keep_above(GTK_WINDOW(win), TRUE);
            gtk_window_set_skip_taskbar_hint(GTK_WINDOW(win), TRUE);
            gtk_window_set_skip_pager_hint(GTK_WINDOW(win), TRUE);
            gtk_window_set_type_hint(GTK_WINDOW(win), GDK_WINDOW_TYPE_HINT_UTILITY);
            // Showing the window does not take the focus from the program in use. An overlay
            // refuses the focus altogether until it is made interactive.
            gtk_window_set_focus_on_map(GTK_WINDOW(win), FALSE);
            if (spec.kind == WindowKind::Overlay) gtk_window_set_accept_focus(GTK_WINDOW(win), FALSE);
            GdkScreen* screen = gtk_widget_get_screen(win);
            GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
            // Transparency needs a visual with alpha and a compositing manager to blend it. The
            // visual has to be set before the window is realized below.
            if (visual && gdk_screen_is_composited(screen)) {
                gtk_widget_set_visual(win, visual);
                gtk_widget_set_app_paintable(win, TRUE);
            } else {
                v->cut_to_card = true;
            }
        } else {
            if (spec.min_width > 0 || spec.min_height > 0) {
                // One of the two may be zero when the other is given; zero sets no minimum in that
                // direction.
                GdkGeometry hints{};
                hints.min_width = static_cast<int>(spec.min_width);
                hints.min_height = static_cast<int>(spec.min_height);
                gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &hints, GDK_HINT_MIN_SIZE);
            }
            if (spec.centered) gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
        }

        v->ucm = webkit_user_content_manager_new();
        add_user_scripts(v->ucm, spec.label);
        // Connected before the handler is registered, so no message can arrive without a receiver.
        g_signal_connect(v->ucm, "script-message-with-reply-received::ov",
                         G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                             View* self_view = static_cast<View*>(data);
                             self_view->impl->on_page_message(self_view, value, reply);
                             // Tells WebKit that the reply is taken care of, even when the answer
                             // comes after this handler has returned.
                             return TRUE;
                         }),
                         v);
        webkit_user_content_manager_register_script_message_handler_with_reply(v->ucm, "ov", nullptr);

        // Made at the first ordinary window and kept for later ones, so a run without a settings
        // window has no second context.
        if (!floating && !ordinary_context)
            ordinary_context = new_context(webkit_web_context_get_website_data_manager(context));
        // The first floating view is created in the shared context and later ones are tied to it,
        // which puts them into its web process. A related view takes its context from the other
        // view, so none is passed for it.
        GObject* web = floating && related
            ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                    "user-content-manager", v->ucm, nullptr))
            : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", floating ? context : ordinary_context,
                                    "user-content-manager", v->ucm, nullptr));
        if (!web) {
            gtk_widget_destroy(win);
            return false;
        }
        v->web = WEBKIT_WEB_VIEW(web);
        if (floating && !related) related = v->web;

        WebKitSettings* settings = webkit_web_view_get_settings(v->web);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
#ifdef ORVANTA_TESTING
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
        if (floating) {
            GdkRGBA clear{0, 0, 0, 0};
            // Without a transparent background the view would paint over the see-through margin of
            // the window.
            webkit_web_view_set_background_color(v->web, &clear);
        }

        g_signal_connect(v->web, "decide-policy", G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                             View* self_view = static_cast<View*>(data);
                             return self_view->impl->decide_policy(self_view, decision, type);
                         }),
                         v);
        g_signal_connect(v->web, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                             return nullptr;  // pages open no windows of their own
                         }),
                         nullptr);
        g_signal_connect(v->web, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView* web_view, WebKitWebProcessTerminationReason, gpointer) {
                             std::fprintf(stderr, "orvanta: a page process ended; reloading its page\n");
                             // Views that share a process each get this signal and each reload
                             // their own page.
                             webkit_web_view_reload(web_view);
                         }),
                         nullptr);
        g_signal_connect(v->web, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                             View* self_view = static_cast<View*>(data);
                             // The page that waited for these fetches is going away, and the next
                             // page may use the same request ids again.
                             if (event == WEBKIT_LOAD_STARTED) self_view->impl->cancel_fetches(self_view);
                             if (event == WEBKIT_LOAD_FINISHED && self_view->cut_to_card) self_view->impl->read_card_inset(self_view);
                         }),
                         v);
        if (floating) {
            g_signal_connect(v->web, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                                     WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                             nullptr);
        }

        gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(v->web));
        g_signal_connect(win, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                             View* self_view = static_cast<View*>(data);
                             // FALSE lets GTK destroy the window, which raises "destroy" and so
                             // runs `forget`.
                             if (self_view->spec.kind == WindowKind::Ordinary) return FALSE;
                             // Floating windows are hidden, never closed, and the program then
                             // forgets them as it does when their page closes them.
                             Impl* impl = self_view->impl;
                             // A copy, so the handler has a valid label whatever it does to the
                             // window.
                             const std::string label = self_view->label;
                             impl->hide_view(self_view);
                             if (impl->closed_handler) impl->closed_handler(label);
                             return TRUE;
                         }),
                         v);
        g_signal_connect(win, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                             View* self_view = static_cast<View*>(data);
                             self_view->impl->forget(self_view->label, self_view->serial);
                         }),
                         v);
        g_signal_connect(win, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* ev, gpointer data) -> gboolean {
                             View* self_view = static_cast<View*>(data);
                             self_view->impl->on_configure(self_view, ev->x, ev->y);
                             return FALSE;
                         }),
                         v);

        const std::string uri = origin_prefix() + spec.page;
        webkit_web_view_load_uri(v->web, uri.c_str());
        gtk_widget_set_size_request(GTK_WIDGET(v->web), 1, 1);  // the window's size rules, not the view's
        // Creates the X window without showing it. Both the override-redirect flag, which must be
        // in place before the first mapping, and the id published below need it.
        gtk_widget_realize(win);
        if (spec.kind == WindowKind::Overlay) set_managed(v, false);
        claims.built(spec.label, GDK_WINDOW_XID(gtk_widget_get_window(win)));
        // From here `find` sees the window. Only the ownership moves; `v` still points to the same
        // record.
        views[spec.label] = std::move(view);

        // A hidden overlay is parked so that its page runs and can measure itself. A hidden window
        // of another kind stays unmapped.
        if (spec.kind == WindowKind::Overlay && !spec.visible) {
            park(v);
        } else if (spec.visible) {
            gtk_widget_show_all(win);
            if (spec.kind == WindowKind::Ordinary) present(v);
        }
        return true;
    }

    // The window is being destroyed (the user closed the settings window): nothing may call
    // back into the record any more, and the record itself goes once the destruction is over.
    void forget(const std::string& label, std::uint64_t serial) {
        // `label` may refer to the string inside the record itself, so the record has to live
        // until the end of this function. The serial check leaves a newer window under the same
        // label alone.
        View* v = find(label);
        if (!v || v->serial != serial) return;
        cancel_fetches(v);
        // The next floating view built then starts without a related view and becomes the one that
        // later views are tied to.
        if (related == v->web) related = nullptr;
        // Removes the handlers that carry the record as their data. Those connected with no data
        // touch no record and can stay.
        g_signal_handlers_disconnect_by_data(v->ucm, v);
        g_signal_handlers_disconnect_by_data(v->web, v);
        g_signal_handlers_disconnect_by_data(v->window, v);
        // A std::function needs copyable captures, which a unique_ptr is not. The posted task
        // keeps record and content manager alive until a later loop turn, when the destroy signal
        // in progress is over.
        std::shared_ptr<View> gone(std::move(views[label]));
        views.erase(label);
        claims.release(label);
        post([gone] { g_object_unref(gone->ucm); });
    }

    void on_configure(View* v, int, int) {
        if (v->parked) return;  // the parking place is not a position of the user's
        if (v->label == "toolbar") util::mark_stage(util::Stage::toolbar_placed);
        else if (v->label == "popup") util::mark_stage(util::Stage::popup_placed);
        // The event's own position is relative to a window manager's frame; the root origin
        // is where the window is on the screen. Callers get physical pixels.
        GdkWindow* gw = gtk_widget_get_window(v->window);
        if (!gw) return;
        int x = 0, y = 0;
        gdk_window_get_root_origin(gw, &x, &y);
        // GDK reports logical pixels: at scale 2 an origin of (100, 50) is passed on as (200,
        // 100).
        x *= scale(v);
        y *= scale(v);
        // A configure event also comes for a change of size alone; that is not reported as a move.
        if (v->last_position && v->last_position->first == x && v->last_position->second == y) return;
        v->last_position = std::make_pair(x, y);
        if (moved_handler && gtk_widget_get_mapped(v->window)) moved_handler(v->label, x, y);
    }

    // An overlay that may not take the focus is left to us, not to the window manager: it
    // never gets the focus, and its parking place far off-screen is not pulled back onto
    // the screen. While interactive it is an ordinary managed window that can be focused.
    void set_managed(View* v, bool managed) {
        // The window manager looks at this flag when a window is mapped, so a mapped window is
        // hidden, changed and shown again. Its position is read beforehand and set again before it
        // reappears. An unrealized window has no X window to change and is left as it is.
        GdkWindow* gw = gtk_widget_get_window(v->window);
        if (!gw) return;
        const bool mapped = gtk_widget_get_mapped(v->window);
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(v->window), &x, &y);
        if (mapped) gtk_widget_hide(v->window);
        gdk_window_set_override_redirect(gw, managed ? FALSE : TRUE);
        if (mapped) {
            gtk_window_move(GTK_WINDOW(v->window), x, y);
            gtk_widget_show_all(v->window);
        }
    }

    // Physical pixels per logical pixel, at least 1, so callers can divide by it.
    int scale(View* v) const { return std::max(1, gtk_widget_get_scale_factor(v->window)); }

    // Asks the loaded page for its card measures. The answer arrives in a later loop turn, so
    // nothing may rely on `card` being set when this returns.
    void read_card_inset(View* v) {
        webkit_web_view_evaluate_javascript(
            v->web, kCardInsetScript, -1, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                if (!value) return;
                std::optional<CardInset> inset;
                // A page without a card returns null, which clears any inset read before.
                if (jsc_value_is_array(value)) {
                    double f[5] = {0, 0, 0, 0, 0};
                    for (int i = 0; i < 5; ++i) {
                        JSCValue* item = jsc_value_object_get_property_at_index(value, static_cast<guint>(i));
                        const double d = jsc_value_is_number(item) ? jsc_value_to_double(item) : 0;
                        // parseFloat gives NaN for a value without a number; that, infinities and
                        // negative values count as 0.
                        f[i] = std::isfinite(d) && d > 0 ? d : 0;
                        g_object_unref(item);
                    }
                    // The order is fixed by the script: top, right, bottom, left, radius.
                    inset = CardInset{f[0], f[1], f[2], f[3], f[4]};
                }
                g_object_unref(value);
                // The view may have gone while the script ran: look it up by its web view.
                auto* impl = static_cast<Impl*>(data);
                // The running call holds a reference to its web view, so the address cannot have
                // passed to another view meanwhile. If no record matches, the result is dropped.
                for (auto& [label, view] : impl->views) {
                    if (view->web != WEBKIT_WEB_VIEW(source)) continue;
                    view->card = inset;
                    impl->cut_window_to_card(view.get());
                }
            },
            this);
    }

    // The page lays its frame out from the window's top-left corner at the size it asked
    // for; the window itself may stay larger than that (a web view does not shrink below its
    // first size), so the cut follows the asked size.
    void cut_window_to_card(View* v) {
        // Called both when the measures arrive and when a size is asked for, since either can come
        // first; the cut is made once both are known. For an asked size of 300 x 200 with insets
        // of 12 the window is cut to x 12 to 288 and y 12 to 188.
        if (!v->cut_to_card || !v->card) return;
        int w = 0, h = 0;
        if (v->placed_size) std::tie(w, h) = *v->placed_size;
        else gtk_window_get_size(GTK_WINDOW(v->window), &w, &h);
        if (w <= 0 || h <= 0) return;
        cairo_region_t* region = card_region(*v->card, w, h);
        gtk_widget_shape_combine_region(v->window, region);
        cairo_region_destroy(region);
    }

    void park(View* v) {
        // Only an unmanaged window keeps its place off-screen.
        if (v->spec.kind == WindowKind::Overlay && v->interactive) set_managed(v, false);
        // Set before the move, so that the configure event for the parking place is ignored by
        // `on_configure`.
        v->parked = true;
        v->last_position.reset();
        // An empty region lets all clicks through; a null one, as `unpark` passes, gives the whole
        // window its input back.
        cairo_region_t* empty = cairo_region_create();
        gtk_widget_input_shape_combine_region(v->window, empty);
        cairo_region_destroy(empty);
        gtk_window_move(GTK_WINDOW(v->window), kParkedX, kParkedY);
        // The window must be mapped for its page to keep running.
        if (!gtk_widget_get_mapped(v->window)) gtk_widget_show_all(v->window);
    }

    // Undoes what parking did to input and management but does not move the window; `place` does
    // that. Clearing the flag first lets the following move be reported.
    void unpark(View* v) {
        if (!v->parked) return;
        v->parked = false;
        gtk_widget_input_shape_combine_region(v->window, nullptr);
        if (v->spec.kind == WindowKind::Overlay && v->interactive) set_managed(v, true);
    }

    // Takes physical pixels and hands GTK logical ones: 600 x 400 at scale 2 becomes 300 x 200. A
    // width or height of zero or less means move only and keep the size.
    void place(View* v, Bounds b) {
        const int s = scale(v);
        // The shape goes out before the move, so the window never shows its margin.
        if (b.w > 0 && b.h > 0) {
            // Division rounds down, so a width of 1 at scale 2 would be 0, which is no valid
            // window size; max keeps it at 1.
            v->placed_size = std::make_pair(std::max(1, b.w / s), std::max(1, b.h / s));
            cut_window_to_card(v);
        }
        gtk_window_move(GTK_WINDOW(v->window), b.x / s, b.y / s);
        if (b.w > 0 && b.h > 0) {
            // Lifts the 1 x 1 size request made when the window was built.
            gtk_widget_set_size_request(GTK_WIDGET(v->web), -1, -1);
            gtk_window_resize(GTK_WINDOW(v->window), std::max(1, b.w / s), std::max(1, b.h / s));
        }
    }

    void show_no_activate(View* v, Bounds b) {
        unpark(v);
        place(v, b);
        gtk_window_set_keep_above(GTK_WINDOW(v->window), TRUE);
        if (!gtk_widget_get_mapped(v->window)) gtk_widget_show_all(v->window);
        // The window manager does not stack an unmanaged overlay, so it is raised directly.
        if (GdkWindow* gw = gtk_widget_get_window(v->window)) gdk_window_raise(gw);
    }

    void present(View* v) {
        GdkWindow* gw = gtk_widget_get_window(v->window);
        // Window managers may refuse the focus to a request with an old or missing time, so the
        // current time is fetched from the X server.
        guint32 stamp = gw ? gdk_x11_get_server_time(gw) : GDK_CURRENT_TIME;
        gtk_window_present_with_time(GTK_WINDOW(v->window), stamp);
    }

    void show_focused(View* v) {
        unpark(v);
        // Such an overlay is put back into service and raised, but it is neither moved nor given
        // the focus here.
        if (v->spec.kind == WindowKind::Overlay && !v->interactive) {
            if (GdkWindow* gw = gtk_widget_get_window(v->window)) gdk_window_raise(gw);
            return;  // an overlay takes the focus only while interactive
        }
        gtk_widget_show_all(v->window);
        gtk_window_deiconify(GTK_WINDOW(v->window));
        present(v);
    }

    // An overlay stays mapped off-screen so that its page keeps running; other kinds are really
    // unmapped.
    void hide_view(View* v) {
        if (v->spec.kind == WindowKind::Overlay) park(v);
        else gtk_widget_hide(v->window);
    }

    void set_interactive(View* v, bool on) {
        // Repeated calls must stop here: changing the management of a mapped overlay hides and
        // shows it, which would flicker.
        if (v->interactive == on) return;
        v->interactive = on;
        if (v->spec.kind == WindowKind::Ordinary) return;
        gtk_window_set_accept_focus(GTK_WINDOW(v->window), on ? TRUE : FALSE);
        if (v->spec.kind == WindowKind::Overlay) set_managed(v, on);
        // A parked overlay is off-screen and must not draw the focus to itself.
        if (on && !v->parked) present(v);
    }

    // Hands the drag to the window manager as if button 1 had been pressed on a title bar. The
    // page sends no coordinates, so the pointer's place on the screen is read here; without a
    // pointer nothing happens.
    void start_drag(View* v) {
        GdkDisplay* display = gtk_widget_get_display(v->window);
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer) return;
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(GTK_WINDOW(v->window), 1, x, y, GDK_CURRENT_TIME);
    }

    // ---- pages
    gboolean decide_policy(View* v, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = webkit_uri_request_get_uri(request);
            // The whole address must match, not a prefix, so a different address from that page
            // meets the normal rule.
            if (uri && !v->unchecked_uri.empty() && v->unchecked_uri == uri) return FALSE;
            if (!uri || !starts_with(uri, origin_prefix())) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        }
        return FALSE;
    }

    // Keeps the WebKit reply and its script context alive until the answer is sent, which may be
    // long after the message handler has returned. It is shared by pointer and not copyable,
    // because the destructor gives back one reference of each.
    struct Reply {
        WebKitScriptMessageReply* reply = nullptr;
        JSCContext* context = nullptr;
        Reply(WebKitScriptMessageReply* r, JSCContext* c)
            : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
        ~Reply() {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        }
        Reply(const Reply&) = delete;
        Reply& operator=(const Reply&) = delete;
        // The answer travels as one JSON string, such as {"ok":true,"value":null}. Unlike the text
        // for scripts it needs no ASCII escapes, since it is passed as a value and not pasted into
        // code. Call it on the main thread.
        void send(const json& answer) {
            const std::string text = answer.dump(-1, ' ', false, json::error_handler_t::replace);
            JSCValue* value = jsc_value_new_string(context, text.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        }
    };

    static json ok(json value) { return json{{"ok", true}, {"value", std::move(value)}}; }
    static json fail(const std::string& error) { return json{{"ok", false}, {"error", error}}; }

    // A page call from `v`. Only a page of our own origin in one of the granted windows may call.
    void on_page_message(View* v, JSCValue* value, WebKitScriptMessageReply* raw_reply) {
        // Made first, so that each refusal below can be answered as well.
        auto reply = std::make_shared<Reply>(raw_reply, jsc_value_get_context(value));
        const char* uri = webkit_web_view_get_uri(v->web);
        // The address is read for each message, because a window can have moved on to another page
        // since it was built.
        if (!uri || !starts_with(uri, origin_prefix()) || !config.windows.count(v->label)) {
            reply->send(fail("not allowed: this page may not call the program"));
            return;
        }
        char* text = jsc_value_to_json(value, 0);
        // Pages cut strings in UTF-16 units; an unpaired surrogate is read as U+FFFD.
        json msg = util::parse_page_json(text ? text : "null").value_or(json());
        g_free(text);
        auto decoded = decode_page_message(msg);
        if (!decoded) {
            reply->send(fail(decoded.error));
            return;
        }
        PageMessage& m = *decoded.value;
        switch (m.kind) {
            case PageMessage::Kind::invoke: {
                PageCall call;
                call.window = v->label;
                call.command = std::move(m.command);
                call.args = std::move(m.args);
                dispatch(std::move(call), reply);
                break;
            }
            case PageMessage::Kind::emit:
                // Reaches every window, the sender included.
                emit_all(m.event, m.payload);
                reply->send(ok(nullptr));
                break;
            case PageMessage::Kind::fetch:
                // This answer tells only whether the request was started; status, data and end
                // follow as separate messages.
                reply->send(start_fetch(v, m.id, std::move(m.request)));
                break;
            case PageMessage::Kind::cancel:
                cancel_fetch(v, m.id);
                reply->send(ok(nullptr));
                break;
            case PageMessage::Kind::drag:
                start_drag(v);
                reply->send(ok(nullptr));
                break;
            case PageMessage::Kind::title:
                gtk_window_set_title(GTK_WINDOW(v->window), m.title.c_str());
                reply->send(ok(nullptr));
                break;
        }
    }

    void dispatch(PageCall call, std::shared_ptr<Reply> reply) {
        if (!command_handler) {
            reply->send(fail("command " + call.command + " not found"));
            return;
        }
        // The handler may answer later and from another thread, while the reply belongs to the
        // main thread, so sending hops there. The shared pointer keeps the reply alive until then.
        PageAnswer answer = [this, reply](util::Result<json> result) {
            json out = result ? ok(std::move(*result.value)) : fail(result.error);
            on_main_do([reply, out] { reply->send(out); });
        };
        command_handler(std::move(call), std::move(answer));
    }

    // ---- http
    json start_fetch(View* v, long long page_id, HttpRequest request) {
        // Starts a request for the page and returns at once. Head, chunks and end come back
        // through `deliver` in the order the client reports them, tagged with the page's own id.
        if (!config.http) return fail("http is not available");
        const std::string label = v->label;
        const std::uint64_t serial = v->serial;
        // Posts even on the main thread. A request that ends at once can therefore not have its
        // "done" handled before its id is stored in `fetches` below, and the messages keep their
        // order.
        auto deliver = [this, label, serial](json m) {
            post([this, label, serial, m = std::move(m)] {
                View* view = find(label);
                // The window may have closed, or closed and been built again, while the message
                // waited; then it is dropped.
                if (!view || view->serial != serial) return;
                if (m["k"] == "done") view->fetches.erase(m["id"].get<long long>());  // both ours
                evaluate_deliver(view, m);
            });
        };
        HttpHandlers handlers;
        handlers.on_head = [deliver, page_id](const HttpHead& head) {
            // Pairs in an array rather than an object, so repeated names and their order survive.
            json headers = json::array();
            for (const auto& [name, val] : head.headers) headers.push_back({name, val});
            deliver(json{{"k", "head"}, {"id", page_id}, {"status", head.status},
                         {"statusText", head.status_text}, {"headers", headers}});
        };
        handlers.on_chunk = [deliver, page_id](std::string_view chunk) {
            // A chunk is raw bytes and may end in the middle of a character, which a JSON string
            // cannot hold. In base64 the three bytes of Hi! travel as SGkh. Encoding here also
            // copies the chunk before the callback returns.
            gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(chunk.data()), chunk.size());
            json m{{"k", "chunk"}, {"id", page_id}, {"data", b64}};
            g_free(b64);
            deliver(std::move(m));
        };
        handlers.on_done = [deliver, page_id](const std::string& error) {
            deliver(json{{"k", "done"}, {"id", page_id}, {"error", error}});
        };
        auto started = config.http->start(std::move(request), std::move(handlers));
        if (!started) return fail(started.error);
        v->fetches[page_id] = *started.value;
        return ok(nullptr);
    }

    // An id that is unknown or already finished is ignored, since a cancel can cross with the end
    // of its request.
    void cancel_fetch(View* v, long long page_id) {
        auto it = v->fetches.find(page_id);
        if (it == v->fetches.end()) return;
        if (config.http) config.http->cancel(it->second);
        v->fetches.erase(it);
    }

    void cancel_fetches(View* v) {
        for (const auto& [page_id, id] : v->fetches)
            if (config.http) config.http->cancel(id);
        v->fetches.clear();
    }

    // ---- native -> page
    void evaluate_deliver(View* v, const json& msg) {
        // The guard makes this do nothing while the page has no receiver yet; the message is then
        // lost, not queued. No result is asked for.
        const std::string script = "window.__ovDeliver && window.__ovDeliver(" + dump_for_script(msg) + ");";
        webkit_web_view_evaluate_javascript(v->web, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void emit_all(const std::string& event, const json& payload) {
        const json msg{{"k", "event"}, {"event", event}, {"payload", payload}};
        // Parked and hidden windows get the event too.
        for (auto& [label, view] : views) evaluate_deliver(view.get(), msg);
    }

    // ---- tray
    void tray_item_activated(const std::string& id) {
        if (tray_spec.on_menu) tray_spec.on_menu(id);
    }
};

namespace {
// The data of one menu entry's signal, owned by the connection and deleted with it.
struct TrayItemData {
    GtkShell::Impl* impl;
    std::string id;
};
}  // namespace

GtkShell::GtkShell(ShellConfig config) : impl_(std::make_unique<Impl>()) {
    // The web processes read JavaScriptCore's options from the environment they inherit.
    // Without the JIT these small pages run as fast as they need to, and the web process no
    // longer keeps machine code that grew with every show (about 3 MB at rest, most of the
    // growth per use). A value the user set wins.
    g_setenv("JSC_useJIT", "0", FALSE);
    impl_->config = std::move(config);
    impl_->self = this;
    GList* icons = nullptr;
    // `create_tray` takes the last icon of this list, so the largest size belongs at the end.
    for (int size : {16, 22, 24, 32, 48, 64, 128}) icons = g_list_append(icons, draw_program_icon(size));
    gtk_window_set_default_icon_list(icons);
    // GTK holds its own references to the icons by now.
    g_list_free_full(icons, g_object_unref);
}

GtkShell::~GtkShell() = default;

// Blocks until an exit is requested and returns its code. The start function is posted, so it runs
// inside the loop, behind tasks posted before it. If an exit was requested earlier, the loop and
// the start function do not run.
int GtkShell::run(std::function<void()> on_start) {
    impl_->main_thread = std::this_thread::get_id();
    impl_->loop = g_main_loop_new(nullptr, FALSE);
    impl_->post(std::move(on_start));
    if (!impl_->exit_requested) g_main_loop_run(impl_->loop);
    return impl_->exit_code;
}

void GtkShell::post(std::function<void()> task) { impl_->post(std::move(task)); }

void GtkShell::request_exit(int code) {
    bool expected = false;
    // The first request wins; a later one changes neither the flag nor the code.
    if (!impl_->exit_requested.compare_exchange_strong(expected, true)) return;
    impl_->exit_code = code;
    // Quitting is posted, so tasks queued before it still run.
    impl_->post([impl = impl_.get()] {
        if (impl->loop) g_main_loop_quit(impl->loop);
    });
}

bool GtkShell::on_main_thread() const { return impl_->on_main(); }

bool GtkShell::create_window(const WindowSpec& spec) {
    // Claiming comes first, so of two calls with the same label one fails at once, even if neither
    // window has been built yet.
    if (!impl_->claims.claim(spec.label)) return false;
    auto build = [impl = impl_.get(), spec] {
        const bool built = impl->build_window(spec);
        if (!built) impl->claims.release(spec.label);
        return built;
    };
    if (impl_->on_main()) return build();
    // From another thread true means that the label was claimed and the build queued. If the build
    // then fails, the claim is released and the caller is not told.
    impl_->post([build] { build(); });
    return true;
}

bool GtkShell::has_window(const std::string& label) const {
    return impl_->claims.has(label);
}

// An unknown label is ignored here and in the other window commands, since a window may have gone
// before its task runs.
void GtkShell::show_no_activate(const std::string& label, Bounds bounds) {
    impl_->on_main_do([impl = impl_.get(), label, bounds] {
        if (View* v = impl->find(label)) impl->show_no_activate(v, bounds);
    });
}

void GtkShell::show_focused(const std::string& label) {
    impl_->on_main_do([impl = impl_.get(), label] {
        if (View* v = impl->find(label)) impl->show_focused(v);
    });
}

void GtkShell::show_focused_at(const std::string& label, Bounds bounds) {
    impl_->on_main_do([impl = impl_.get(), label, bounds] {
        if (View* v = impl->find(label)) {
            // Placed before it is shown, so the window does not appear at its old spot first.
            impl->unpark(v);
            impl->place(v, bounds);
            gtk_window_set_keep_above(GTK_WINDOW(v->window), TRUE);
            impl->show_focused(v);
        }
    });
}

void GtkShell::hide(const std::string& label) {
    impl_->on_main_do([impl = impl_.get(), label] {
        if (View* v = impl->find(label)) impl->hide_view(v);
    });
}

void GtkShell::move(const std::string& label, int x, int y) {
    impl_->on_main_do([impl = impl_.get(), label, x, y] {
        if (View* v = impl->find(label)) {
            // Moving a parked window would bring it onto the screen still marked as parked and
            // deaf to clicks.
            if (v->parked) return;
            const int s = impl->scale(v);
            gtk_window_move(GTK_WINDOW(v->window), x / s, y / s);
        }
    });
}

void GtkShell::resize(const std::string& label, int w, int h) {
    impl_->on_main_do([impl = impl_.get(), label, w, h] {
        if (View* v = impl->find(label)) {
            const int s = impl->scale(v);
            // Works on a parked window too, so a page can set its size before it is shown. The
            // stored size also serves later cuts.
            v->placed_size = std::make_pair(std::max(1, w / s), std::max(1, h / s));
            impl->cut_window_to_card(v);
            gtk_window_resize(GTK_WINDOW(v->window), v->placed_size->first, v->placed_size->second);
        }
    });
}

void GtkShell::set_interactive(const std::string& label, bool on) {
    impl_->on_main_do([impl = impl_.get(), label, on] {
        if (View* v = impl->find(label)) impl->set_interactive(v, on);
    });
}

void GtkShell::set_title(const std::string& label, const std::string& title) {
    impl_->on_main_do([impl = impl_.get(), label, title] {
        if (View* v = impl->find(label)) gtk_window_set_title(GTK_WINDOW(v->window), title.c_str());
    });
}

std::optional<std::uint64_t> GtkShell::native_id(const std::string& label) const {
    return impl_->claims.native_id(label);
}

void GtkShell::on_window_moved(std::function<void(const std::string&, int, int)> fn) {
    impl_->moved_handler = std::move(fn);
}

void GtkShell::on_window_closed(std::function<void(const std::string&)> fn) { impl_->closed_handler = std::move(fn); }

bool GtkShell::emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload) {
    // Asks the claims, since the map of views may not be touched from other threads. True means
    // the event was handed on; if the window is gone when the task runs, the event is dropped.
    if (!has_window(label)) return false;
    impl_->on_main_do([impl = impl_.get(), label, event, payload] {
        if (View* v = impl->find(label))
            impl->evaluate_deliver(v, nlohmann::json{{"k", "event"}, {"event", event}, {"payload", payload}});
    });
    return true;
}

void GtkShell::emit_all(const std::string& event, const nlohmann::json& payload) {
    impl_->on_main_do([impl = impl_.get(), event, payload] { impl->emit_all(event, payload); });
}

void GtkShell::set_command_handler(PageCommandHandler handler) { impl_->command_handler = std::move(handler); }

// Builds the menu and then the icon, with no hop to another thread, so it must be called on the
// main thread. Entry ids have to be unique, because later changes find an entry by its id.
TrayResult GtkShell::create_tray(const TraySpec& spec) {
    GList* icons = gtk_window_get_default_icon_list();
    if (!icons) return TrayResult::NoIcon;
    GdkPixbuf* icon = GDK_PIXBUF(g_list_last(icons)->data);
    // Frees the list alone; the icon still belongs to GTK's default list.
    g_list_free(icons);

    Impl* impl = impl_.get();
    impl->tray_spec = spec;
    impl->menu = gtk_menu_new();
    if (!impl->menu) return TrayResult::Failed;
    // A new menu has only a floating reference and no parent to hold it, so the shell takes
    // ownership here.
    g_object_ref_sink(impl->menu);
    for (const auto& entry : spec.menu) {
        GtkWidget* item = nullptr;
        switch (entry.kind) {
            case TrayMenuEntry::Kind::Separator: item = gtk_separator_menu_item_new(); break;
            case TrayMenuEntry::Kind::Check:
                item = gtk_check_menu_item_new_with_label(entry.text.c_str());
                // Set before the handler is connected, so the initial mark does not count as a
                // choice by the user.
                if (item) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
                break;
            case TrayMenuEntry::Kind::Item: item = gtk_menu_item_new_with_label(entry.text.c_str()); break;
        }
        if (!item) return TrayResult::Failed;
        gtk_menu_shell_append(GTK_MENU_SHELL(impl->menu), item);
        if (entry.kind == TrayMenuEntry::Kind::Separator) continue;
        TrayItem record;
        record.widget = item;
        record.check = entry.kind == TrayMenuEntry::Kind::Check;
        record.handler = g_signal_connect_data(
            item, "activate",
            G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                auto* d = static_cast<TrayItemData*>(data);
                d->impl->tray_item_activated(d->id);
            }),
            new TrayItemData{impl, entry.id},
            [](gpointer data, GClosure*) { delete static_cast<TrayItemData*>(data); }, GConnectFlags{});
        impl->tray_items[entry.id] = record;
        impl->tray_order.push_back(entry.id);
    }
    gtk_widget_show_all(impl->menu);

    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    impl->status_icon = gtk_status_icon_new_from_pixbuf(icon);
    if (!impl->status_icon) return TrayResult::Failed;
    gtk_status_icon_set_tooltip_text(impl->status_icon, spec.tooltip.c_str());
    gtk_status_icon_set_title(impl->status_icon, spec.tooltip.c_str());
    // The menu opens on a right click only; a left click is a release event of its own.
    g_signal_connect(impl->status_icon, "popup-menu",
                     G_CALLBACK(+[](GtkStatusIcon* status, guint button, guint time, gpointer data) {
                         auto* i = static_cast<Impl*>(data);
                         G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                         gtk_menu_popup(GTK_MENU(i->menu), nullptr, nullptr, gtk_status_icon_position_menu,
                                        status, button, time);
                         G_GNUC_END_IGNORE_DEPRECATIONS
                     }),
                     impl);
    g_signal_connect(impl->status_icon, "button-release-event",
                     G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* ev, gpointer data) -> gboolean {
                         auto* i = static_cast<Impl*>(data);
                         // Releases of other buttons are passed on as Other, so the callback can
                         // tell them from a left click.
                         const TrayIconEvent e = ev->button == 1 && ev->type == GDK_BUTTON_RELEASE
                                                     ? TrayIconEvent::LeftRelease
                                                     : TrayIconEvent::Other;
                         if (i->tray_spec.on_icon) i->tray_spec.on_icon(e);
                         return FALSE;
                     }),
                     impl);
    gtk_status_icon_set_visible(impl->status_icon, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return TrayResult::Created;
}

void GtkShell::set_tray_item_text(const std::string& id, const std::string& text) {
    impl_->on_main_do([impl = impl_.get(), id, text] {
        auto it = impl->tray_items.find(id);
        if (it != impl->tray_items.end()) gtk_menu_item_set_label(GTK_MENU_ITEM(it->second.widget), text.c_str());
    });
}

void GtkShell::set_tray_item_checked(const std::string& id, bool checked) {
    impl_->on_main_do([impl = impl_.get(), id, checked] {
        auto it = impl->tray_items.find(id);
        if (it == impl->tray_items.end() || !it->second.check) return;
        // Setting the mark must not run the item's own handler again.
        g_signal_handler_block(it->second.widget, it->second.handler);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(it->second.widget), checked);
        g_signal_handler_unblock(it->second.widget, it->second.handler);
    });
}

void GtkShell::set_tray_tooltip(const std::string& text) {
    impl_->on_main_do([impl = impl_.get(), text] {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (impl->status_icon) gtk_status_icon_set_tooltip_text(impl->status_icon, text.c_str());
        G_GNUC_END_IGNORE_DEPRECATIONS
    });
}

// Reads the views directly, so it belongs on the main thread. Bounds are in GTK's logical pixels,
// whereas moves are reported in physical ones.
std::vector<GtkShell::WindowState> GtkShell::window_states() const {
    std::vector<WindowState> out;
    for (const auto& [label, view] : impl_->views) {
        WindowState s;
        s.label = label;
        const char* uri = webkit_web_view_get_uri(view->web);
        s.uri = uri ? uri : "";
        const char* title = gtk_window_get_title(GTK_WINDOW(view->window));
        s.title = title ? title : "";
        s.mapped = gtk_widget_get_mapped(view->window);
        // A parked window is mapped but out of sight, so it counts as hidden.
        s.visible = s.mapped && !view->parked;
        s.focused = gtk_window_is_active(GTK_WINDOW(view->window));
        gtk_window_get_position(GTK_WINDOW(view->window), &s.bounds.x, &s.bounds.y);
        gtk_window_get_size(GTK_WINDOW(view->window), &s.bounds.w, &s.bounds.h);
        out.push_back(s);
    }
    return out;
}

// Runs the script as the body of an async function, so it must use `return` to give a value and
// may use `await`. `done` is called before this returns when the window is unknown, otherwise in a
// later loop turn. Main thread only.
void GtkShell::evaluate(const std::string& label, const std::string& script,
                        std::function<void(util::Result<std::string>)> done) {
    View* v = impl_->find(label);
    if (!v) {
        done(util::Result<std::string>::fail("no window " + label));
        return;
    }
    auto* boxed = new std::function<void(util::Result<std::string>)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        v->web, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes the boxed callback back, so it is freed on each way out.
            std::unique_ptr<std::function<void(util::Result<std::string>)>> cb(
                static_cast<std::function<void(util::Result<std::string>)>*>(data));
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                std::string message = error ? error->message : "script failed";
                if (error) g_error_free(error);
                (*cb)(util::Result<std::string>::fail(message));
                return;
            }
            std::string text = "null";
            // Undefined has no JSON form and is reported as "null", like a real null.
            if (!jsc_value_is_undefined(value)) {
                char* json_text = jsc_value_to_json(value, 0);
                if (json_text) text = json_text;
                g_free(json_text);
            }
            g_object_unref(value);
            (*cb)(util::Result<std::string>::ok(text));
        },
        boxed);
}

// Runs the same signal as a click in the menu, so a check entry changes its mark as well.
void GtkShell::choose_tray_item(const std::string& id) {
    auto it = impl_->tray_items.find(id);
    if (it != impl_->tray_items.end()) gtk_menu_item_activate(GTK_MENU_ITEM(it->second.widget));
}

void GtkShell::click_tray_icon() {
    if (impl_->tray_spec.on_icon) impl_->tray_spec.on_icon(TrayIconEvent::LeftRelease);
}

nlohmann::json GtkShell::tray_state() const {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& id : impl_->tray_order) {
        // Ids and records are added together in `create_tray`, so the lookup finds each one.
        const TrayItem& item = impl_->tray_items.at(id);
        nlohmann::json j{{"id", id}, {"text", gtk_menu_item_get_label(GTK_MENU_ITEM(item.widget))}};
        if (item.check) j["checked"] = static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item.widget)));
        items.push_back(j);
    }
    nlohmann::json out{{"items", items}, {"created", impl_->status_icon != nullptr}};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (impl_->status_icon) {
        gchar* tip = gtk_status_icon_get_tooltip_text(impl_->status_icon);
        out["tooltip"] = tip ? tip : "";
        g_free(tip);
        out["embedded"] = static_cast<bool>(gtk_status_icon_is_embedded(impl_->status_icon));
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return out;
}

// Sends the window a delete event, the same way as a close by the user: a floating window is
// hidden and reported, an ordinary one is destroyed.
void GtkShell::request_close(const std::string& label) {
    if (View* v = impl_->find(label)) gtk_window_close(GTK_WINDOW(v->window));
}

void GtkShell::load_unchecked(const std::string& label, const std::string& uri) {
    if (View* v = impl_->find(label)) {
        // Stored before the load starts, since the navigation rule compares against it. It lifts
        // that rule alone: a page from another origin is still refused when it calls the program.
        v->unchecked_uri = uri;
        webkit_web_view_load_uri(v->web, uri.c_str());
    }
}

// Hands a call straight to the command handler under the given window name, past the decoding and
// origin check that a page's message goes through. The answer comes on whatever thread the handler
// uses.
void GtkShell::invoke_as(const std::string& label, PageCall call, PageAnswer answer) {
    call.window = label;
    if (!impl_->command_handler) {
        answer(util::Result<nlohmann::json>::fail("command " + call.command + " not found"));
        return;
    }
    impl_->command_handler(std::move(call), std::move(answer));
}

}  // namespace orvanta::platform::linux_backend
