#include "platform/windows/webview2_shell.h"

#include <windows.h>
#include <dwmapi.h>
#include <wincrypt.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/page_message.h"
#include "platform/window_claims.h"
#include "platform/windows/notify_icon.h"
#include "platform/windows/webview2_page_view.h"
#include "platform/windows/webview2_scripts.h"
#include "platform/windows/webview2_view.h"
#include "platform/windows/wide.h"
#include "platform/windows/window_dpi.h"
#include "util/json_reader.h"

namespace orvanta::platform::windows_backend {
namespace {

using nlohmann::json;

constexpr UINT run_tasks_message = WM_APP + 1;
constexpr wchar_t tasks_class[] = L"OrvantaShellTasks";
constexpr wchar_t window_class[] = L"OrvantaPageWindow";

std::wstring message_text(const json& message) {
    return to_wide(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

json ok(json value) { return json{{"ok", true}, {"value", std::move(value)}}; }
json fail(const std::string& error) { return json{{"ok", false}, {"error", error}}; }

std::string base64(std::string_view bytes) {
    if (bytes.empty()) return {};
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const DWORD size = static_cast<DWORD>(bytes.size());
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    if (!CryptBinaryToStringA(data, size, flags, nullptr, &length)) return {};
    std::string out(length, '\0');
    if (!CryptBinaryToStringA(data, size, flags, out.data(), &length)) return {};
    out.resize(length);  // without the terminator
    return out;
}

bool floating(WindowKind kind) { return kind != WindowKind::Ordinary; }

// The foreground for `window`. With `attach`, the input of the thread that owns the current
// foreground window is joined to ours for the moment of the switch, so the system lets a
// window of a background process take it (the phrase picker opens over another program).
void take_foreground(HWND window, bool attach) {
    const DWORD them = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const DWORD me = GetCurrentThreadId();
    const bool attached = attach && them != 0 && them != me && AttachThreadInput(me, them, TRUE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    if (attached) AttachThreadInput(me, them, FALSE);
}

// Lets the page's transparent background show the desktop: with blur behind an empty
// region, the composition takes the window's alpha as it is (the black of an untouched
// background is fully transparent) and blurs nothing.
void see_through(HWND window) {
    HRGN nothing = CreateRectRgn(0, 0, -1, -1);
    DWM_BLURBEHIND blur{};
    blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
    blur.fEnable = TRUE;
    blur.hRgnBlur = nothing;
    DwmEnableBlurBehindWindow(window, &blur);
    if (nothing) DeleteObject(nothing);
}

HICON program_icon() {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

MONITORINFO primary_monitor(HMONITOR* monitor) {
    *monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(*monitor, &info)) info.rcWork = RECT{0, 0, 1024, 768};
    return info;
}

// The outer size of a window whose client area is w × h physical pixels.
SIZE outer_size(const WindowStyles& styles, int w, int h, UINT dpi) {
    RECT r{0, 0, w, h};
    if (!AdjustWindowRectExForDpi(&r, styles.style, FALSE, styles.ex_style, dpi))
        AdjustWindowRectEx(&r, styles.style, FALSE, styles.ex_style);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

// One window of the shell and the view inside it. Main thread only.
struct PageWindow {
    std::uint64_t serial = 0;
    WindowSpec spec;
    HWND hwnd = nullptr;
    UINT dpi = base_dpi;
    std::unique_ptr<PageView> view;
    std::deque<std::wstring> pending;  // for the page, until the view is ready
    bool without_view = false;         // the view could not be made: nothing reaches the page
    bool interactive = false;
    std::optional<POINT> last_position;
    // (document, page request id) -> facility request id
    std::map<std::pair<std::string, long long>, HttpRequestId> fetches;
    WebView2Shell::Impl* impl = nullptr;
};

struct WebView2Shell::Impl {
    WebView2ShellConfig config;
    std::unique_ptr<PageViewFactory> views;
    std::string page_api;
    std::vector<std::string> preloads;

    DWORD main_thread = GetCurrentThreadId();
    HWND tasks_window = nullptr;
    std::mutex tasks_mu;
    std::deque<std::function<void()>> tasks;
    bool wake_posted = false;  // under tasks_mu
    std::atomic<bool> exit_requested{false};
    std::atomic<int> exit_code{0};

    PageCommandHandler command_handler;
    std::function<void(const std::string&, int, int)> moved_handler;
    std::function<void(const std::string&)> closed_handler;

    WindowClaims claims;  // label -> HWND once built
    std::map<std::string, std::unique_ptr<PageWindow>> windows;   // main thread only
    std::uint64_t next_serial = 1;

    std::unique_ptr<NotifyIcon> tray;
    std::atomic<bool> tray_made{false};

    bool on_main() const { return GetCurrentThreadId() == main_thread; }

    // ---- the main thread's task queue
    void post(std::function<void()> task) {
        bool wake = false;
        {
            std::lock_guard lock(tasks_mu);
            tasks.push_back(std::move(task));
            wake = !wake_posted;
            wake_posted = true;
        }
        // One wake for any number of waiting tasks, so a burst never fills the message queue.
        // Should the post fail (a full queue), the next post tries again.
        if (wake && !PostMessageW(tasks_window, run_tasks_message, 0, 0)) {
            std::lock_guard lock(tasks_mu);
            wake_posted = false;
        }
    }

    // Runs the tasks that wait now, one at a time off the shared queue. Tasks posted from
    // here on wake the loop again: a task that enters a modal loop (a menu, a window drag)
    // lets that loop run the next ones, still in order, and a stream of posts never keeps
    // the window messages waiting.
    void run_tasks() {
        std::size_t budget = 0;
        {
            std::lock_guard lock(tasks_mu);
            budget = tasks.size();
            wake_posted = false;
        }
        for (; budget > 0; --budget) {
            std::function<void()> task;
            {
                std::lock_guard lock(tasks_mu);
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            if (task) task();
        }
    }

    void on_main_do(std::function<void()> task) {
        if (on_main()) task();
        else post(std::move(task));
    }

    static LRESULT CALLBACK tasks_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == run_tasks_message) {
            self->run_tasks();
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }

    void register_classes() {
        WNDCLASSEXW tasks_wc{};
        tasks_wc.cbSize = sizeof tasks_wc;
        tasks_wc.lpfnWndProc = tasks_proc;
        tasks_wc.hInstance = GetModuleHandleW(nullptr);
        tasks_wc.lpszClassName = tasks_class;
        RegisterClassExW(&tasks_wc);  // a second shell of the process finds it registered

        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = program_icon();
        wc.lpszClassName = window_class;
        RegisterClassExW(&wc);
        tasks_window = CreateWindowExW(0, tasks_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       GetModuleHandleW(nullptr), this);
    }

    PageWindow* find(const std::string& label) {
        auto it = windows.find(label);
        return it == windows.end() ? nullptr : it->second.get();
    }

    PageWindow* find(const std::string& label, std::uint64_t serial) {
        PageWindow* w = find(label);
        return w && w->serial == serial ? w : nullptr;
    }

    // ---- windows
    bool build_window(const WindowSpec& spec) {
        const WindowStyles styles = window_styles(spec.kind);
        HMONITOR monitor = nullptr;
        const MONITORINFO primary = primary_monitor(&monitor);
        const UINT dpi = monitor_dpi(monitor);
        const SIZE size = outer_size(styles, physical_px(spec.width, dpi), physical_px(spec.height, dpi), dpi);
        const RECT& work = primary.rcWork;
        int x = work.left;
        int y = work.top;
        if (spec.centered) {
            x = work.left + ((work.right - work.left) - size.cx) / 2;
            y = work.top + ((work.bottom - work.top) - size.cy) / 2;
        }

        auto record = std::make_unique<PageWindow>();
        record->serial = next_serial++;
        record->spec = spec;
        record->impl = this;
        record->dpi = dpi;
        PageWindow* w = record.get();
        HWND hwnd = CreateWindowExW(styles.ex_style, window_class, to_wide(spec.title).c_str(), styles.style, x, y,
                                    size.cx, size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), w);
        if (!hwnd) return false;
        if (floating(spec.kind)) see_through(hwnd);
        // The window may have come up on another monitor than the one it was sized for.
        const UINT actual = window_dpi(hwnd);
        if (actual != dpi) {
            w->dpi = actual;
            const SIZE resized =
                outer_size(styles, physical_px(spec.width, actual), physical_px(spec.height, actual), actual);
            SetWindowPos(hwnd, nullptr, 0, 0, resized.cx, resized.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        windows[spec.label] = std::move(record);
        claims.built(spec.label, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd)));
        make_view(w);
        if (spec.visible) {
            if (spec.kind == WindowKind::Ordinary) show_focused(w);
            else show_no_activate(w, std::nullopt);
        }
        return true;
    }

    void make_view(PageWindow* w) {
        PageViewRequest request;
        request.label = w->spec.label;
        request.page = w->spec.page;
        request.floating = floating(w->spec.kind);
        std::vector<std::string> scripts = preloads;
        scripts.push_back(std::string(webview2_channel_js()));
        request.document_script = own_pages_script(page_api, w->spec.label, scripts);
        const std::string label = w->spec.label;
        const std::uint64_t serial = w->serial;
        PageViewEvents events;
        events.on_message = [this, label, serial](const std::string& source, const std::string& text) {
            if (PageWindow* target = find(label, serial)) on_page_message(target, source, text);
        };
        events.on_navigation = [this, label, serial] {
            if (PageWindow* target = find(label, serial)) cancel_fetches(target);
        };
        // Out of the dead view's own event first; then the window gets a view again.
        events.on_gone = [this, label, serial] {
            post([this, label, serial] {
                if (PageWindow* target = find(label, serial)) remake_view(target);
            });
        };
        views->create(w->hwnd, request, std::move(events), [this, label, serial](std::unique_ptr<PageView> view) {
            PageWindow* target = find(label, serial);
            if (!view) {
                std::fprintf(stderr, "orvanta: the window %s has no page view\n", label.c_str());
                if (target) {
                    target->without_view = true;
                    target->pending.clear();
                }
                return;
            }
            if (!target) return;  // the window went first: the view closes here
            target->view = std::move(view);
            fit_view(target);
            while (!target->pending.empty()) {
                target->view->post(target->pending.front());
                target->pending.pop_front();
            }
        });
    }

    // What the page was waiting for ends with it; what is sent from now on waits for the
    // new view, whose page starts afresh from the store.
    void remake_view(PageWindow* w) {
        cancel_fetches(w);
        w->view.reset();
        w->pending.clear();
        w->without_view = false;
        make_view(w);
    }

    void fit_view(PageWindow* w) {
        if (!w->view) return;
        RECT client{};
        GetClientRect(w->hwnd, &client);
        w->view->resize(client);
    }

    // The window is being destroyed (the user closed the settings window): its requests end,
    // its view closes and its label is free again.
    void forget(PageWindow* w) {
        cancel_fetches(w);
        SetWindowLongPtrW(w->hwnd, GWLP_USERDATA, 0);
        const std::string label = w->spec.label;
        claims.release(label);
        windows.erase(label);  // the view closes with the record
    }

    void on_moved(PageWindow* w) {
        if (IsIconic(w->hwnd)) return;  // a minimised window's place is no place of the user's
        if (w->view) w->view->window_moved();
        RECT r{};
        if (!GetWindowRect(w->hwnd, &r)) return;
        if (w->last_position && w->last_position->x == r.left && w->last_position->y == r.top) return;
        w->last_position = POINT{r.left, r.top};
        if (moved_handler) moved_handler(w->spec.label, r.left, r.top);
    }

    void on_dpi_changed(PageWindow* w, UINT dpi, const RECT* suggested) {
        w->dpi = dpi;
        // Floating windows are placed in physical pixels by the program at each showing; the
        // settings window takes the size the system suggests for the new scale.
        if (w->spec.kind == WindowKind::Ordinary && suggested)
            SetWindowPos(w->hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void min_size(PageWindow* w, MINMAXINFO* info) {
        if (w->spec.min_width <= 0 && w->spec.min_height <= 0) return;
        const SIZE least = outer_size(window_styles(w->spec.kind), physical_px(w->spec.min_width, w->dpi),
                                      physical_px(w->spec.min_height, w->dpi), w->dpi);
        if (w->spec.min_width > 0) info->ptMinTrackSize.x = least.cx;
        if (w->spec.min_height > 0) info->ptMinTrackSize.y = least.cy;
    }

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            auto* made = static_cast<PageWindow*>(create->lpCreateParams);
            made->hwnd = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
        }
        auto* w = reinterpret_cast<PageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!w) return DefWindowProcW(hwnd, msg, wparam, lparam);
        Impl* impl = w->impl;
        switch (msg) {
            case WM_CLOSE:
                if (!floating(w->spec.kind)) break;  // the settings window closes for good
                // Floating windows are hidden, never closed, and the program then forgets
                // them as it does when their page closes them.
                ShowWindow(hwnd, SW_HIDE);
                if (impl->closed_handler) impl->closed_handler(w->spec.label);
                return 0;
            case WM_DESTROY:
                impl->forget(w);
                return 0;
            case WM_SIZE:
                if (wparam != SIZE_MINIMIZED) impl->fit_view(w);
                return 0;
            case WM_MOVE:
                impl->on_moved(w);
                return 0;
            case WM_SETFOCUS:
                if (w->view) w->view->focus();
                return 0;
            case WM_MOUSEACTIVATE:
                if (w->spec.kind == WindowKind::Overlay && !w->interactive) return MA_NOACTIVATE;
                break;
            case WM_DPICHANGED:
                impl->on_dpi_changed(w, LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
                return 0;
            case WM_GETMINMAXINFO:
                impl->min_size(w, reinterpret_cast<MINMAXINFO*>(lparam));
                return 0;
            case WM_ERASEBKGND: {
                // Black is what the see-through composition shows as nothing.
                RECT r{};
                GetClientRect(hwnd, &r);
                const int brush = floating(w->spec.kind) ? BLACK_BRUSH : WHITE_BRUSH;
                FillRect(reinterpret_cast<HDC>(wparam), &r, static_cast<HBRUSH>(GetStockObject(brush)));
                return 1;
            }
            default:
                break;
        }
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }

    void place(PageWindow* w, HWND order, Bounds b, UINT flags) {
        if (b.w <= 0 || b.h <= 0) flags |= SWP_NOSIZE;
        SetWindowPos(w->hwnd, order, b.x, b.y, b.w, b.h, flags);
    }

    // Placed (when bounds are given) and shown on top without taking the focus.
    void show_no_activate(PageWindow* w, std::optional<Bounds> b) {
        const UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE;
        if (b) place(w, HWND_TOPMOST, *b, flags);
        else SetWindowPos(w->hwnd, HWND_TOPMOST, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(w->hwnd, SW_SHOWNOACTIVATE);
    }

    void show_focused(PageWindow* w) {
        if (w->spec.kind == WindowKind::Overlay && !w->interactive) {
            // An overlay takes the focus only while interactive.
            show_no_activate(w, std::nullopt);
            return;
        }
        if (w->spec.kind == WindowKind::Ordinary) {
            ShowWindow(w->hwnd, IsIconic(w->hwnd) ? SW_RESTORE : SW_SHOW);
            take_foreground(w->hwnd, false);
            return;
        }
        SetWindowPos(w->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        ShowWindow(w->hwnd, IsIconic(w->hwnd) ? SW_RESTORE : SW_SHOW);
        take_foreground(w->hwnd, w->spec.kind == WindowKind::Picker);
    }

    void show_focused_at(PageWindow* w, Bounds b) {
        const bool on_top = floating(w->spec.kind);
        place(w, on_top ? HWND_TOPMOST : nullptr, b, SWP_SHOWWINDOW | (on_top ? 0u : SWP_NOZORDER));
        show_focused(w);
    }

    void set_interactive(PageWindow* w, bool on) {
        if (!floating(w->spec.kind) || w->interactive == on) return;
        w->interactive = on;
        LONG_PTR ex = GetWindowLongPtrW(w->hwnd, GWL_EXSTYLE);
        ex = on ? (ex & ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE)) : (ex | WS_EX_NOACTIVATE);
        SetWindowLongPtrW(w->hwnd, GWL_EXSTYLE, ex);
        SetWindowPos(w->hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (on && IsWindowVisible(w->hwnd)) take_foreground(w->hwnd, false);
    }

    void start_drag(PageWindow* w) {
        // The press that started the drag went to the view; the window's caption takes over.
        POINT at{};
        GetCursorPos(&at);
        ReleaseCapture();
        PostMessageW(w->hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
    }

    // ---- to the pages
    void send(PageWindow* w, const json& message) {
        if (w->without_view) return;
        std::wstring text = message_text(message);
        if (w->view) w->view->post(text);
        else w->pending.push_back(std::move(text));
    }

    // `document` is the name the calling document gave itself: the view may hold another
    // document by the time the answer comes (a reload starts its numbers again), and that
    // one takes only what carries its own name.
    void answer(PageWindow* w, const std::string& document, long long number, json result) {
        json message{{"k", "answer"}, {"q", number}, {"a", std::move(result)}};
        if (!document.empty()) message["d"] = document;
        send(w, message);
    }

    void emit_all(const std::string& event, const json& payload) {
        const json message{{"k", "event"}, {"event", event}, {"payload", payload}};
        for (auto& [label, w] : windows) send(w.get(), message);
    }

    // ---- from the pages
    // A text from the top document of `w`'s view: {"q": number, "d": the document's name,
    // "m": page message}. Only a page of our own origin in one of the granted windows may
    // call; the window is the one whose view received the text, whatever the text says.
    void on_page_message(PageWindow* w, const std::string& source, const std::string& text) {
        const auto parsed = util::parse_page_json(text);
        if (!parsed || !parsed->is_object() || !parsed->contains("q")) return;  // not the channel's
        const auto number = integer_member(*parsed, "q");
        const auto document = string_member(*parsed, "d");
        if (!number || !document) return;
        const std::string& d = *document;
        if (!is_own_page(source) || !config.windows.count(w->spec.label)) {
            answer(w, d, *number, fail("not allowed: this page may not call the program"));
            return;
        }
        const auto m = parsed->find("m");
        auto decoded = decode_page_message(m == parsed->end() ? json() : *m);
        if (!decoded) {
            answer(w, d, *number, fail(decoded.error));
            return;
        }
        PageMessage& message = *decoded.value;
        switch (message.kind) {
            case PageMessage::Kind::invoke: {
                PageCall call;
                call.window = w->spec.label;
                call.command = std::move(message.command);
                call.args = std::move(message.args);
                dispatch(w, d, *number, std::move(call));
                break;
            }
            case PageMessage::Kind::emit:
                emit_all(message.event, message.payload);
                answer(w, d, *number, ok(nullptr));
                break;
            case PageMessage::Kind::fetch:
                answer(w, d, *number, start_fetch(w, d, message.id, std::move(message.request)));
                break;
            case PageMessage::Kind::cancel:
                cancel_fetch(w, d, message.id);
                answer(w, d, *number, ok(nullptr));
                break;
            case PageMessage::Kind::drag:
                start_drag(w);
                answer(w, d, *number, ok(nullptr));
                break;
            case PageMessage::Kind::title:
                SetWindowTextW(w->hwnd, to_wide(message.title).c_str());
                answer(w, d, *number, ok(nullptr));
                break;
        }
    }

    void dispatch(PageWindow* w, const std::string& document, long long number, PageCall call) {
        if (!command_handler) {
            answer(w, document, number, fail("command " + call.command + " not found"));
            return;
        }
        const std::string label = w->spec.label;
        const std::uint64_t serial = w->serial;
        // Answered to the window that called, if it is still the same window by then.
        PageAnswer reply = [this, label, serial, document, number](util::Result<json> result) {
            json out = result ? ok(std::move(*result.value)) : fail(result.error);
            on_main_do([this, label, serial, document, number, out = std::move(out)]() mutable {
                if (PageWindow* target = find(label, serial)) answer(target, document, number, std::move(out));
            });
        };
        command_handler(std::move(call), std::move(reply));
    }

    // ---- http
    // The request's progress carries the name of the document that started it, so a document
    // loaded since (whose request numbers start again) never takes it for its own.
    json start_fetch(PageWindow* w, const std::string& document, long long page_id, HttpRequest request) {
        if (!config.http) return fail("http is not available");
        const std::string label = w->spec.label;
        const std::uint64_t serial = w->serial;
        auto deliver = [this, label, serial, document](json m) {
            if (!document.empty()) m["d"] = document;
            post([this, label, serial, document, m = std::move(m)] {
                PageWindow* target = find(label, serial);
                if (!target) return;
                if (m["k"] == "done") target->fetches.erase({document, m["id"].get<long long>()});
                send(target, m);
            });
        };
        HttpHandlers handlers;
        handlers.on_head = [deliver, page_id](const HttpHead& head) {
            json headers = json::array();
            for (const auto& [name, value] : head.headers) headers.push_back({name, value});
            deliver(json{{"k", "head"}, {"id", page_id}, {"status", head.status},
                         {"statusText", head.status_text}, {"headers", headers}});
        };
        handlers.on_chunk = [deliver, page_id](std::string_view chunk) {
            deliver(json{{"k", "chunk"}, {"id", page_id}, {"data", base64(chunk)}});
        };
        handlers.on_done = [deliver, page_id](const std::string& error) {
            deliver(json{{"k", "done"}, {"id", page_id}, {"error", error}});
        };
        auto started = config.http->start(std::move(request), std::move(handlers));
        if (!started) return fail(started.error);
        w->fetches[{document, page_id}] = *started.value;
        return ok(nullptr);
    }

    void cancel_fetch(PageWindow* w, const std::string& document, long long page_id) {
        auto it = w->fetches.find({document, page_id});
        if (it == w->fetches.end()) return;
        if (config.http) config.http->cancel(it->second);
        w->fetches.erase(it);
    }

    void cancel_fetches(PageWindow* w) {
        for (const auto& [page_id, id] : w->fetches)
            if (config.http) config.http->cancel(id);
        w->fetches.clear();
    }

    ~Impl() {
        std::vector<HWND> open;
        for (const auto& [label, w] : windows) open.push_back(w->hwnd);
        for (HWND hwnd : open) DestroyWindow(hwnd);  // each record goes in its WM_DESTROY
        tray.reset();
        if (tasks_window) DestroyWindow(tasks_window);
        views.reset();
    }
};

namespace {

std::unique_ptr<PageViewFactory> webview2_views(const WebView2ShellConfig& config) {
    return std::make_unique<WebView2PageViews>(config.runtime, config.user_data_folder, config.serving,
                                               config.on_no_pages);
}

}  // namespace

WebView2Shell::WebView2Shell(WebView2ShellConfig config) : WebView2Shell(config, webview2_views(config)) {}

WebView2Shell::WebView2Shell(WebView2ShellConfig config, std::unique_ptr<PageViewFactory> views)
    : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->views = std::move(views);
    impl_->page_api = std::string(page_api_js());
    impl_->preloads = impl_->config.preload_scripts;
    impl_->register_classes();
}

WebView2Shell::~WebView2Shell() = default;

int WebView2Shell::run(std::function<void()> on_start) {
    if (impl_->exit_requested) return impl_->exit_code;
    impl_->post(std::move(on_start));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The icon leaves the notification area with the loop: the process may end without
    // unwinding, and a dead icon would stay until the pointer passes over it.
    impl_->tray_made = false;
    impl_->tray.reset();
    return impl_->exit_code;
}

void WebView2Shell::post(std::function<void()> task) { impl_->post(std::move(task)); }

void WebView2Shell::request_exit(int code) {
    bool expected = false;
    if (!impl_->exit_requested.compare_exchange_strong(expected, true)) return;
    impl_->exit_code = code;
    impl_->post([code] { PostQuitMessage(code); });
}

bool WebView2Shell::on_main_thread() const { return impl_->on_main(); }

bool WebView2Shell::create_window(const WindowSpec& spec) {
    if (!impl_->claims.claim(spec.label)) return false;
    auto build = [impl = impl_.get(), spec] {
        const bool built = impl->build_window(spec);
        if (!built) impl->claims.release(spec.label);
        return built;
    };
    if (impl_->on_main()) return build();
    impl_->post([build] { build(); });
    return true;
}

bool WebView2Shell::has_window(const std::string& label) const {
    return impl_->claims.has(label);
}

void WebView2Shell::show_no_activate(const std::string& label, Bounds bounds) {
    impl_->on_main_do([impl = impl_.get(), label, bounds] {
        if (PageWindow* w = impl->find(label)) impl->show_no_activate(w, bounds);
    });
}

void WebView2Shell::show_focused(const std::string& label) {
    impl_->on_main_do([impl = impl_.get(), label] {
        if (PageWindow* w = impl->find(label)) impl->show_focused(w);
    });
}

void WebView2Shell::show_focused_at(const std::string& label, Bounds bounds) {
    impl_->on_main_do([impl = impl_.get(), label, bounds] {
        if (PageWindow* w = impl->find(label)) impl->show_focused_at(w, bounds);
    });
}

void WebView2Shell::hide(const std::string& label) {
    impl_->on_main_do([impl = impl_.get(), label] {
        if (PageWindow* w = impl->find(label)) ShowWindow(w->hwnd, SW_HIDE);
    });
}

void WebView2Shell::move(const std::string& label, int x, int y) {
    impl_->on_main_do([impl = impl_.get(), label, x, y] {
        if (PageWindow* w = impl->find(label))
            SetWindowPos(w->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void WebView2Shell::resize(const std::string& label, int w, int h) {
    impl_->on_main_do([impl = impl_.get(), label, w, h] {
        if (PageWindow* window = impl->find(label))
            SetWindowPos(window->hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void WebView2Shell::set_interactive(const std::string& label, bool on) {
    impl_->on_main_do([impl = impl_.get(), label, on] {
        if (PageWindow* w = impl->find(label)) impl->set_interactive(w, on);
    });
}

void WebView2Shell::set_title(const std::string& label, const std::string& title) {
    impl_->on_main_do([impl = impl_.get(), label, title] {
        if (PageWindow* w = impl->find(label)) SetWindowTextW(w->hwnd, to_wide(title).c_str());
    });
}

std::optional<std::uint64_t> WebView2Shell::native_id(const std::string& label) const {
    return impl_->claims.native_id(label);
}

void WebView2Shell::on_window_moved(std::function<void(const std::string&, int, int)> fn) {
    impl_->moved_handler = std::move(fn);
}

void WebView2Shell::on_window_closed(std::function<void(const std::string&)> fn) {
    impl_->closed_handler = std::move(fn);
}

bool WebView2Shell::emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload) {
    if (!has_window(label)) return false;
    impl_->on_main_do([impl = impl_.get(), label, event, payload] {
        if (PageWindow* w = impl->find(label))
            impl->send(w, nlohmann::json{{"k", "event"}, {"event", event}, {"payload", payload}});
    });
    return true;
}

void WebView2Shell::emit_all(const std::string& event, const nlohmann::json& payload) {
    impl_->on_main_do([impl = impl_.get(), event, payload] { impl->emit_all(event, payload); });
}

void WebView2Shell::set_command_handler(PageCommandHandler handler) { impl_->command_handler = std::move(handler); }

TrayResult WebView2Shell::create_tray(const TraySpec& spec) {
    auto icon = std::make_unique<NotifyIcon>(spec, program_icon());
    const TrayResult made = icon->create();
    if (made == TrayResult::Failed) return made;
    // No notification area yet (Explorer still starting) is not a failure: the icon is
    // added when the taskbar announces itself.
    impl_->tray = std::move(icon);
    impl_->tray_made = true;
    return TrayResult::Created;
}

void WebView2Shell::set_tray_item_text(const std::string& id, const std::string& text) {
    impl_->on_main_do([impl = impl_.get(), id, text] {
        if (impl->tray) impl->tray->set_item_text(id, text);
    });
}

void WebView2Shell::set_tray_item_checked(const std::string& id, bool checked) {
    impl_->on_main_do([impl = impl_.get(), id, checked] {
        if (impl->tray) impl->tray->set_item_checked(id, checked);
    });
}

void WebView2Shell::set_tray_tooltip(const std::string& text) {
    impl_->on_main_do([impl = impl_.get(), text] {
        if (impl->tray) impl->tray->set_tooltip(text);
    });
}

std::optional<std::string> WebView2Shell::show_balloon(const std::string& title, const std::string& body) {
    if (!impl_->tray_made) return std::string("no notification icon");
    if (impl_->on_main()) return impl_->tray->show_balloon(title, body);
    // Off the main thread the balloon goes out later; what fails then is only logged.
    impl_->post([impl = impl_.get(), title, body] {
        if (!impl->tray) return;
        if (auto error = impl->tray->show_balloon(title, body))
            std::fprintf(stderr, "orvanta: notification not shown: %s\n", error->c_str());
    });
    return std::nullopt;
}

}  // namespace orvanta::platform::windows_backend
