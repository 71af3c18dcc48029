// The WebView2 shell's windows, loop and page channel, run for real under wine with a
// stand-in for the web view (wine has no WebView2 runtime): labels, styles and sizes,
// showing without activation, moves and closes, the order of posts and of messages to a
// page, page calls answered to the view that made them, refusals, and the pages' fetch.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "main/settings_window.h"
#include "main/setup.h"
#include "platform/windows/handles.h"
#include "platform/windows/webview2_shell.h"
#include "platform/windows/wide.h"
#include "platform/windows/window_dpi.h"
#include "process_runner.h"

namespace orvanta::platform::windows_backend {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// What one stand-in view was given.
struct ViewLog {
    // Each message parsed back from the wide text, in the order it arrived.
    std::vector<json> posted;
    RECT bounds{};
    int focused = 0;
    int moved = 0;
    // Set by the view's destructor, so it tells when the shell let go of the view.
    bool closed = false;
};

class FakeView final : public PageView {
public:
    // The log is shared with the factory's record, so a test can still read it after the shell has
    // destroyed the view.
    explicit FakeView(std::shared_ptr<ViewLog> log) : log_(std::move(log)) {}
    ~FakeView() override { log_->closed = true; }
    // Parsing throws on text that is not JSON, so whatever stands in the log was a well-formed
    // message.
    void post(const std::wstring& message) override { log_->posted.push_back(json::parse(from_wide(message))); }
    void resize(const RECT& bounds) override { log_->bounds = bounds; }
    void focus() override { ++log_->focused; }
    void window_moved() override { ++log_->moved; }

private:
    std::shared_ptr<ViewLog> log_;
};

// Makes views at once, or holds them back until `complete` while `hold` is set.
class FakeViews final : public PageViewFactory {
public:
    struct Made {
        HWND parent = nullptr;
        PageViewRequest request;
        PageViewEvents events;
        Ready ready;
        // Made together with the record and not with the view, so `log(label)` can be read while a
        // view is still held back.
        std::shared_ptr<ViewLog> log = std::make_shared<ViewLog>();
    };
    bool hold = false;
    std::map<std::string, Made> made;

    // The record has to be in the map before `complete` runs, because `complete` finds it by
    // label. Creating a view for a label a second time, as when the settings window is opened
    // again, replaces the record and gives it a fresh log.
    void create(HWND parent, const PageViewRequest& request, PageViewEvents events, Ready ready) override {
        Made m;
        m.parent = parent;
        m.request = request;
        m.events = std::move(events);
        m.ready = std::move(ready);
        made[request.label] = std::move(m);
        if (!hold) complete(request.label);
    }
    // Hands the shell its view through the stored callback, on the caller's thread. An unknown
    // label makes `at` throw.
    void complete(const std::string& label) {
        Made& m = made.at(label);
        m.ready(std::make_unique<FakeView>(m.log));
    }
    ViewLog& log(const std::string& label) { return *made.at(label).log; }
    // A text message from the view's top document.
    void page_posts(const std::string& label, const std::string& source, const json& message) {
        // Calls the shell's handler directly, so whatever the shell does at once is done when this
        // returns, with no messages pumped.
        made.at(label).events.on_message(source, message.dump());
    }
};

// Records what the pages ask of the HTTP facility and lets the test answer.
class RecordingHttp final : public Http {
public:
    // Ids are the request's position counted from one: the request at `requests[0]` has id 1. No
    // handler is called from here; a test that wants a response calls the stored handlers itself.
    util::Result<HttpRequestId> start(HttpRequest request, HttpHandlers given) override {
        std::lock_guard lock(mu);
        requests.push_back(std::move(request));
        handlers.push_back(std::move(given));
        return util::Result<HttpRequestId>::ok(requests.size());
    }
    // Only notes the id. The request's handlers stay silent, so any effect seen on the page comes
    // from the shell.
    void cancel(HttpRequestId id) override {
        std::lock_guard lock(mu);
        cancelled.push_back(id);
    }
    std::mutex mu;
    std::vector<HttpRequest> requests;
    std::vector<HttpHandlers> handlers;
    std::vector<HttpRequestId> cancelled;
};

// Runs this thread's messages (the shell's windows and task queue are this thread's) until
// `done` holds; fails after a generous time for a busy machine.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before anything is pumped, so one that already holds returns true
    // with the queue untouched. The limit is looked at between rounds and cannot cut short a
    // message that is being dispatched.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG msg;
        bool any = false;
        // The queue is emptied before `done` is asked again, so more may have run than the
        // condition needed.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Sleeps only after a round that found nothing, which keeps the wait from using a whole
        // core without slowing a busy queue.
        if (!any) std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Runs what is queued for the main thread now, and everything that queues in turn.
void settle(WebView2Shell& shell) {
    // Tasks run in the order they were posted, so once the marker has run, everything posted
    // before it has run too. A failed ASSERT here leaves this helper but not the test that called
    // it.
    bool marked = false;
    shell.post([&] { marked = true; });
    ASSERT_TRUE(pump_until([&] { return marked; }));
}

const std::string own_source = "https://orvanta.localhost/toolbar.html";

// The page name follows from the label: "popup" loads "popup.html". Sizes are logical units, which
// the shell scales to the window's DPI.
WindowSpec spec(const std::string& label, WindowKind kind, double w, double h) {
    WindowSpec s;
    s.label = label;
    s.page = label + ".html";
    s.kind = kind;
    s.width = w;
    s.height = h;
    return s;
}

// The shell owns the factory, and `views` is a plain pointer into it, valid until the shell is
// reset. The shell also keeps the address of `http`, so `http` has to outlive it: TearDown resets
// the shell first, and the member order would destroy them in the same sequence.
struct ShellFixture : ::testing::Test {
    FakeViews* views = nullptr;
    RecordingHttp http;
    std::unique_ptr<WebView2Shell> shell;

    void SetUp() override {
        auto made = std::make_unique<FakeViews>();
        // Taken before the move below, after which `made` is empty.
        views = made.get();
        WebView2ShellConfig config;
        // The labels whose pages may call the program. A window under another label can still be
        // created, but its calls are refused, as the "stranger" window shows later.
        config.windows = {"toolbar", "popup", "phrases", "settings"};
        config.http = &http;
        config.preload_scripts = {"window.OV_PRELOADED = 1;"};
        shell = std::make_unique<WebView2Shell>(std::move(config), std::move(made));
    }
    void TearDown() override { shell.reset(); }

    // Null while the shell has no native window for the label, which is also the case between a
    // claim made on another thread and the main thread's work on it.
    HWND hwnd(const std::string& label) {
        const auto id = shell->native_id(label);
        return id ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*id)) : nullptr;
    }
    LONG_PTR ex_style(const std::string& label) { return GetWindowLongPtrW(hwnd(label), GWL_EXSTYLE); }
};

TEST(WindowDpi, LogicalSizesBecomePhysicalRoundedUpAndSaturated) {
    // Scaling is logical * dpi / 96, rounded up: 372 at 120 gives 465, 60 at 144 gives 90, and 0.1
    // at 96 gives 1. NaN becomes 0 and huge values stop at the int limits, because converting a
    // double outside the range of int is undefined.
    const struct {
        double logical;
        UINT dpi;
        int physical;
    } cases[] = {
        {420, 96, 420},   {60, 144, 90},    {372, 120, 465},
        {161, 120, 202},  // ceil(201.25)
        {0.1, 96, 1},     {420, 0, 420},    // no DPI read: the base scale
        {std::nan(""), 120, 0},             {1e12, 96, INT_MAX},
        {-1e12, 96, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical << " at " << c.dpi);
        EXPECT_EQ(physical_px(c.logical, c.dpi), c.physical);
    }
}

TEST_F(ShellFixture, WindowsAreMadeOncePerLabelWithTheirStylesAndScaledSizes) {
    EXPECT_TRUE(shell->create_window(spec("toolbar", WindowKind::Overlay, 420, 60)));
    EXPECT_FALSE(shell->create_window(spec("toolbar", WindowKind::Overlay, 420, 60))) << "a label exists once";
    // Small enough to fit the test screen also at 1.5 times the scale.
    auto settings = spec("settings", WindowKind::Ordinary, 600, 400);
    settings.centered = true;
    EXPECT_TRUE(shell->create_window(settings));

    // From another thread the label is claimed at once and the window made on this one.
    bool claimed = false;
    bool again = true;
    // The second call comes before this thread has had a chance to make the window, so its refusal
    // shows that the claim counts and not the finished window.
    std::thread other([&] {
        claimed = shell->create_window(spec("phrases", WindowKind::Picker, 484, 410));
        again = shell->create_window(spec("phrases", WindowKind::Picker, 484, 410));
    });
    // Joining without pumping messages works because create_window does not wait for this thread;
    // if it did, the two threads would wait for each other.
    other.join();
    EXPECT_TRUE(claimed);
    EXPECT_FALSE(again);
    EXPECT_TRUE(shell->has_window("phrases"));
    ASSERT_TRUE(pump_until([&] { return hwnd("phrases") != nullptr; }));

    for (const char* label : {"toolbar", "settings", "phrases"}) {
        SCOPED_TRACE(label);
        HWND w = hwnd(label);
        ASSERT_TRUE(IsWindow(w));
        EXPECT_FALSE(IsWindowVisible(w)) << "made hidden";
        EXPECT_EQ(views->made.at(label).parent, w) << "the view lives in its window";
    }
    EXPECT_EQ(ex_style("toolbar") & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    // The expected value leaves out WS_EX_NOACTIVATE, so the picker must have the tool window bit
    // and must lack the other.
    EXPECT_EQ(ex_style("phrases") & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW), WS_EX_TOOLWINDOW);
    EXPECT_NE(GetWindowLongPtrW(hwnd("settings"), GWL_STYLE) & WS_CAPTION, 0);

    // The client area is the logical size at the window's own DPI, and the view fills it.
    const struct {
        const char* label;
        double w, h;
    } sizes[] = {{"toolbar", 420, 60}, {"settings", 600, 400}, {"phrases", 484, 410}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.label);
        const UINT dpi = window_dpi(hwnd(s.label));
        // Set by the DPI test further down, which runs this test again in a new process at 144.
        // There the toolbar's 420 by 60 becomes 630 by 90. In a plain run any DPI is accepted and
        // the sizes are checked against it.
        if (const char* expected = std::getenv("OV_EXPECT_DPI")) {
            EXPECT_EQ(dpi, static_cast<UINT>(std::atoi(expected)));
        }
        // A client rectangle starts at 0,0, so its right and bottom are the width and height.
        RECT client{};
        GetClientRect(hwnd(s.label), &client);
        EXPECT_EQ(client.right, physical_px(s.w, dpi));
        EXPECT_EQ(client.bottom, physical_px(s.h, dpi));
        const RECT view = views->log(s.label).bounds;
        EXPECT_EQ(view.right - view.left, client.right);
        EXPECT_EQ(view.bottom - view.top, client.bottom);
    }
    // "popup" is among the configured labels but was not created: naming a label in the
    // configuration makes no window.
    EXPECT_FALSE(shell->native_id("popup"));
    EXPECT_FALSE(shell->has_window("popup"));
}

TEST_F(ShellFixture, TheProgramsOwnWindowSpecsComeOutWithTheirStylesAndSizes) {
    for (const auto& s : main::floating_window_specs()) ASSERT_TRUE(shell->create_window(s)) << s.label;
    ASSERT_TRUE(shell->create_window(main::settings_window_spec(std::nullopt)));
    const DWORD frame_bits = 0x80CF0000;  // popup, caption, system menu, sizing frame, min and max boxes
    for (const char* label : {"toolbar", "popup"}) {
        SCOPED_TRACE(label);
        // The masked style must equal WS_POPUP, so the popup bit is set and the caption, system
        // menu, frame and box bits are clear.
        EXPECT_EQ(GetWindowLongPtrW(hwnd(label), GWL_STYLE) & frame_bits, WS_POPUP);
        EXPECT_EQ(ex_style(label) & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
                  WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    }
    EXPECT_EQ(GetWindowLongPtrW(hwnd("phrases"), GWL_STYLE) & frame_bits, WS_POPUP);
    EXPECT_EQ(ex_style("phrases") & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    const struct {
        const char* label;
        const char* page;
        double w, h;
    } floating[] = {{"toolbar", "toolbar.html", 420, 60}, {"popup", "popup.html", 372, 200},
                    {"phrases", "phrases.html", 484, 410}};
    for (const auto& f : floating) {
        SCOPED_TRACE(f.label);
        EXPECT_FALSE(IsWindowVisible(hwnd(f.label))) << "made hidden";
        EXPECT_EQ(views->made.at(f.label).request.page, f.page);
        RECT client{};
        GetClientRect(hwnd(f.label), &client);
        const UINT dpi = window_dpi(hwnd(f.label));
        EXPECT_EQ(client.right, physical_px(f.w, dpi));
        EXPECT_EQ(client.bottom, physical_px(f.h, dpi));
        wchar_t title[32] = {};
        GetWindowTextW(hwnd(f.label), title, 32);
        EXPECT_EQ(from_wide(title), "Orvanta");
    }

    // The settings window: shown, decorated, centred in the work area, with its least size.
    HWND settings = hwnd("settings");
    // Unlike the floating windows above, this one is visible straight after create_window, with no
    // call to show it.
    EXPECT_TRUE(IsWindowVisible(settings));
    EXPECT_EQ(GetWindowLongPtrW(settings, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(views->made.at("settings").request.page, "settings.html");
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in first.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(settings, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT outer{};
    GetWindowRect(settings, &outer);
    // The halves are integer divisions, so an odd width or height can put the two centres one
    // pixel apart.
    EXPECT_NEAR((outer.left + outer.right) / 2, (monitor.rcWork.left + monitor.rcWork.right) / 2, 1);
    EXPECT_NEAR((outer.top + outer.bottom) / 2, (monitor.rcWork.top + monitor.rcWork.bottom) / 2, 1);
    MINMAXINFO limits{};
    // Asks the window procedure directly for its limits. They describe the outer window, so the
    // least width has to exceed the 720 logical units of client area by the frame; the upper bound
    // of 64 pixels catches a frame counted twice or a wrong scale.
    SendMessageW(settings, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const UINT dpi = window_dpi(settings);
    EXPECT_GT(limits.ptMinTrackSize.x, physical_px(720, dpi)) << "the least client width and the frame";
    EXPECT_GT(limits.ptMinTrackSize.y, physical_px(460, dpi));
    EXPECT_LT(limits.ptMinTrackSize.x, physical_px(720, dpi) + 64);
}

TEST_F(ShellFixture, AFloatingWindowShowsWithoutActivationAndReportsItsMoves) {
    // A window of "another application" in front.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvantaTestFront";
    RegisterClassW(&wc);
    HWND front = CreateWindowExW(0, wc.lpszClassName, L"front", WS_OVERLAPPEDWINDOW, 300, 300, 300, 200, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    ShowWindow(front, SW_SHOW);
    SetForegroundWindow(front);
    // The system may refuse the foreground to a process, so the result is kept and decides later
    // whether the foreground check is made, instead of failing the test here.
    const bool front_active = pump_until([&] { return GetForegroundWindow() == front; }, 5s);

    std::vector<std::tuple<std::string, int, int>> moves;
    shell->on_window_moved([&](const std::string& label, int x, int y) { moves.emplace_back(label, x, y); });
    ASSERT_TRUE(shell->create_window(spec("popup", WindowKind::Overlay, 372, 200)));
    shell->show_no_activate("popup", Bounds{40, 50, 465, 250});
    // Moves may be reported on the way to the final place, so this waits for the last one to
    // match. The empty test comes first because `back()` on an empty vector is undefined.
    ASSERT_TRUE(pump_until([&] { return !moves.empty() && std::get<1>(moves.back()) == 40; }));
    EXPECT_EQ(moves.back(), std::make_tuple(std::string("popup"), 40, 50));

    HWND popup = hwnd("popup");
    EXPECT_TRUE(IsWindowVisible(popup));
    RECT r{};
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    // Bounds are x, y, width and height in physical pixels: 465 arrives as 465, with no scaling by
    // DPI, unlike the sizes in a WindowSpec.
    EXPECT_EQ(r.right - r.left, 465);
    EXPECT_EQ(r.bottom - r.top, 250);
    EXPECT_EQ(views->log("popup").bounds.right, 465) << "the view follows the window's size";
    EXPECT_NE(ex_style("popup") & WS_EX_NOACTIVATE, 0);
    EXPECT_NE(ex_style("popup") & WS_EX_TOPMOST, 0);
    if (front_active) {
        // Lets queued work run first, so that an activation arriving late would still be seen.
        settle(*shell);
        EXPECT_EQ(GetForegroundWindow(), front) << "showing the popup left the foreground alone";
    } else {
        std::fprintf(stderr, "note: the test window never had the foreground; its check was skipped\n");
    }

    // Taken before the move and compared with "greater than", since one move may reach the view
    // more than once.
    const int view_told = views->log("popup").moved;
    shell->move("popup", 200, 210);
    ASSERT_TRUE(pump_until([&] { return std::get<1>(moves.back()) == 200; }));
    EXPECT_EQ(moves.back(), std::make_tuple(std::string("popup"), 200, 210));
    EXPECT_GT(views->log("popup").moved, view_told) << "the view is told where its window went";
    shell->resize("popup", 300, 120);
    // Waits on the view's rectangle and not the window's, so it covers the whole path from the
    // shell through the window to its view.
    ASSERT_TRUE(pump_until([&] { return views->log("popup").bounds.bottom == 120; }));
    EXPECT_EQ(views->log("popup").bounds.right, 300);

    // Interactive: it may take the focus; off again: it may not.
    shell->set_interactive("popup", true);
    // The style changes within the call, so it can be read back without pumping.
    EXPECT_EQ(ex_style("popup") & WS_EX_NOACTIVATE, 0);
    shell->set_interactive("popup", false);
    EXPECT_NE(ex_style("popup") & WS_EX_NOACTIVATE, 0);

    shell->hide("popup");
    EXPECT_FALSE(IsWindowVisible(popup));
    DestroyWindow(front);
}

TEST_F(ShellFixture, TheSystemsCloseHidesAFloatingWindowAndClosesTheSettingsWindow) {
    std::vector<std::string> closed;
    shell->on_window_closed([&](const std::string& label) { closed.push_back(label); });
    ASSERT_TRUE(shell->create_window(spec("toolbar", WindowKind::Overlay, 420, 60)));
    ASSERT_TRUE(shell->create_window(spec("settings", WindowKind::Ordinary, 900, 640)));
    shell->show_no_activate("toolbar", Bounds{10, 10, 420, 60});
    shell->show_focused("settings");
    HWND toolbar = hwnd("toolbar");
    HWND settings = hwnd("settings");
    ASSERT_TRUE(IsWindowVisible(toolbar));
    ASSERT_TRUE(IsWindowVisible(settings));

    // SendMessageW to a window of this thread runs its window procedure before returning, so every
    // effect can be checked at once.
    SendMessageW(toolbar, WM_CLOSE, 0, 0);
    EXPECT_EQ(closed, std::vector<std::string>{"toolbar"});
    EXPECT_FALSE(IsWindowVisible(toolbar));
    EXPECT_TRUE(IsWindow(toolbar)) << "hidden, never destroyed";
    EXPECT_TRUE(shell->has_window("toolbar"));
    EXPECT_FALSE(views->log("toolbar").closed);

    SendMessageW(settings, WM_CLOSE, 0, 0);
    // Still the one entry from the toolbar: on_window_closed reports the hiding of a floating
    // window, while the settings window is destroyed without it.
    EXPECT_EQ(closed.size(), 1u) << "the settings window is no floating window";
    EXPECT_FALSE(IsWindow(settings));
    EXPECT_FALSE(shell->has_window("settings"));
    // Read before the label is used again, because creating the window once more replaces the
    // record and its log.
    EXPECT_TRUE(views->log("settings").closed) << "its view went with it";
    EXPECT_TRUE(shell->create_window(spec("settings", WindowKind::Ordinary, 900, 640))) << "the label is free again";
}

TEST_F(ShellFixture, MessagesForAPageWaitForItsViewAndKeepTheirOrder) {
    // Has to be set before the windows are created; otherwise the factory completes each view
    // inside create_window and nothing would be left to wait.
    views->hold = true;
    ASSERT_TRUE(shell->create_window(spec("toolbar", WindowKind::Overlay, 420, 60)));
    ASSERT_TRUE(shell->create_window(spec("popup", WindowKind::Overlay, 372, 200)));
    // True means that the window exists and the message was accepted, not that a page has received
    // it.
    EXPECT_TRUE(shell->emit_to("toolbar", "first", 1));
    shell->emit_all("second", json{{"n", 2}});
    // The join comes before the next message is sent, which fixes "third" behind "first" and
    // "second" in the expected order.
    std::thread other([&] { shell->emit_to("toolbar", "third", "3"); });
    other.join();
    EXPECT_FALSE(shell->emit_to("phrases", "nowhere", nullptr)) << "no such window";
    settle(*shell);
    EXPECT_TRUE(views->log("toolbar").posted.empty()) << "no view yet";

    // Delivers the three waiting messages. "fourth" is sent right after it and must still come
    // behind them.
    views->complete("toolbar");
    shell->emit_to("toolbar", "fourth", 4);
    settle(*shell);
    const std::vector<json> expected = {
        {{"k", "event"}, {"event", "first"}, {"payload", 1}},
        {{"k", "event"}, {"event", "second"}, {"payload", {{"n", 2}}}},
        {{"k", "event"}, {"event", "third"}, {"payload", "3"}},
        {{"k", "event"}, {"event", "fourth"}, {"payload", 4}},
    };
    EXPECT_EQ(views->log("toolbar").posted, expected);
    views->complete("popup");
    // Checked without settling: the messages that waited are posted while the view is being handed
    // over.
    ASSERT_EQ(views->log("popup").posted.size(), 1u) << "the popup got only what went to all";
    EXPECT_EQ(views->log("popup").posted[0]["event"], "second");
}

TEST_F(ShellFixture, APageCallIsKnownByAndAnsweredToTheViewThatMadeIt) {
    std::vector<PageCall> calls;
    shell->set_command_handler([&](PageCall call, PageAnswer answer) {
        // The vector needs no lock, because the handler runs on the main thread. The worker below
        // copies the answer callback and the window's label, since `call` is gone by the time it
        // runs.
        calls.push_back(call);
        // Answered from another thread, as the asynchronous commands are.
        std::thread([answer, window = call.window] { answer(util::Result<json>::ok(json{{"from", window}})); }).detach();
    });
    ASSERT_TRUE(shell->create_window(spec("toolbar", WindowKind::Overlay, 420, 60)));
    ASSERT_TRUE(shell->create_window(spec("popup", WindowKind::Overlay, 372, 200)));
    // The arguments name "popup" while the message comes through the toolbar's view, so a shell
    // that believed the page would report the wrong window.
    views->page_posts("toolbar", own_source,
                      {{"q", 7}, {"m", {{"k", "invoke"}, {"cmd", "window_ready"}, {"args", {{"label", "popup"}}}}}});
    // The answer is given on a worker thread and reaches the view through the main thread's queue,
    // so messages have to be pumped for it.
    ASSERT_TRUE(pump_until([&] { return !views->log("toolbar").posted.empty(); }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, "toolbar") << "the view that received it, whatever the page says";
    EXPECT_EQ(calls[0].command, "window_ready");
    EXPECT_EQ(calls[0].args, json({{"label", "popup"}}));
    EXPECT_EQ(views->log("toolbar").posted[0],
              json({{"k", "answer"}, {"q", 7}, {"a", {{"ok", true}, {"value", {{"from", "toolbar"}}}}}}));
    // Gives an answer sent to the wrong view time to arrive before the popup's log is found empty.
    settle(*shell);
    EXPECT_TRUE(views->log("popup").posted.empty());

    // A page's own event goes to every window; the title is the window's own.
    views->page_posts("popup", "https://orvanta.localhost/popup.html",
                      {{"q", 1}, {"m", {{"k", "emit"}, {"event", "sync:now"}, {"payload", nullptr}}}});
    views->page_posts("popup", "https://orvanta.localhost/popup.html",
                      {{"q", 2}, {"m", {{"k", "title"}, {"title", "Orvanta 设置"}}}});
    const json event = {{"k", "event"}, {"event", "sync:now"}, {"payload", nullptr}};
    EXPECT_EQ(views->log("toolbar").posted.back(), event);
    // The event, the answer to q 1 and the answer to q 2. The event comes first because the shell
    // sends it to the windows before it answers the page that emitted it.
    ASSERT_EQ(views->log("popup").posted.size(), 3u);
    EXPECT_EQ(views->log("popup").posted[0], event);
    EXPECT_EQ(views->log("popup").posted[1], json({{"k", "answer"}, {"q", 1}, {"a", {{"ok", true}, {"value", nullptr}}}}));
    wchar_t title[64] = {};
    GetWindowTextW(hwnd("popup"), title, 64);
    EXPECT_EQ(from_wide(title), "Orvanta 设置");
}

TEST_F(ShellFixture, ForeignPagesUngrantedWindowsAndBadMessagesAreRefused) {
    int calls = 0;
    shell->set_command_handler([&](PageCall, PageAnswer answer) {
        ++calls;
        answer(util::Result<json>::ok(nullptr));
    });
    ASSERT_TRUE(shell->create_window(spec("toolbar", WindowKind::Overlay, 420, 60)));
    ASSERT_TRUE(shell->create_window(spec("stranger", WindowKind::Overlay, 100, 100)));
    // A well-formed call, so in the rows that use it the refusal can come only from the source or
    // the window.
    const json invoke = {{"k", "invoke"}, {"cmd", "store_get"}};
    // The first two rows have a foreign origin, the second with the program's host as a mere
    // prefix. The third has the right origin but a label outside the configured ones. The last
    // three come from an accepted page and are malformed: a member of the wrong type, a missing
    // one, and no `m` at all.
    const struct {
        const char* label;
        std::string source;
        json message;
        std::string error;
    } cases[] = {
        {"toolbar", "https://example.com/toolbar.html", {{"q", 1}, {"m", invoke}}, "not allowed"},
        {"toolbar", "https://orvanta.localhost.example.com/", {{"q", 2}, {"m", invoke}}, "not allowed"},
        {"stranger", "https://orvanta.localhost/stranger.html", {{"q", 3}, {"m", invoke}}, "not allowed"},
        {"toolbar", own_source, {{"q", 4}, {"m", {{"k", "invoke"}, {"cmd", 5}}}}, "bad message: member `cmd`"},
        {"toolbar", own_source, {{"q", 5}, {"m", {{"k", "fetch"}, {"id", 1}}}}, "bad message: member `url`"},
        {"toolbar", own_source, {{"q", 6}}, "bad message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.dump());
        auto& posted = views->log(c.label).posted;
        // A refusal is answered inside page_posts, so the log must have grown by exactly one when
        // that call returns.
        const std::size_t before = posted.size();
        views->page_posts(c.label, c.source, c.message);
        ASSERT_EQ(posted.size(), before + 1);
        EXPECT_EQ(posted.back()["q"], c.message["q"]);
        EXPECT_EQ(posted.back()["a"]["ok"], false);
        // Compares the start of the error only; the shell may add detail after it.
        EXPECT_EQ(posted.back()["a"]["error"].get<std::string>().rfind(c.error, 0), 0u) << posted.back();
    }
    EXPECT_EQ(calls, 0);
    // Texts that are not the channel's get no answer at all.
    for (const char* text : {"not json", "[1,2]", R"({"m":{"k":"invoke","cmd":"x"}})", R"({"q":"1"})"})
        views->made.at("toolbar").events.on_message(own_source, text);
    settle(*shell);
    // Five of the six rows went through the toolbar, and the sixth through "stranger". The four
    // texts above added nothing: without a numeric `q` there is no call to answer.
    EXPECT_EQ(views->log("toolbar").posted.size(), 5u);
    EXPECT_EQ(calls, 0);
}

TEST_F(ShellFixture, ThePagesFetchGoesThroughTheFacilityAndEndsWithItsDocument) {
    ASSERT_TRUE(shell->create_window(spec("toolbar", WindowKind::Overlay, 420, 60)));
    // Headers travel as an array of name and value pairs, which keeps their order and allows a
    // name to occur twice, as an object would not.
    const json fetch = {{"k", "fetch"},   {"id", 3},  {"url", "https://api.example.com/v2/translate"},
                        {"method", "POST"}, {"body", "{}"},
                        {"headers", json::array({json::array({"content-type", "application/json"})})}};
    views->page_posts("toolbar", own_source, {{"q", 1}, {"m", fetch}});
    // The request reaches the facility within page_posts, before any message is pumped.
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url, "https://api.example.com/v2/translate");
    EXPECT_EQ(http.requests[0].method, "POST");
    EXPECT_EQ(http.requests[0].headers, (HttpHeaders{{"content-type", "application/json"}}));

    // The handlers are copied into the worker and called off the main thread; the shell has to
    // bring each one back to the main thread, in order, before it posts to the view.
    std::thread worker([handlers = http.handlers[0]] {
        HttpHead head;
        head.status = 200;
        head.status_text = "OK";
        head.headers = {{"content-type", "application/json"}};
        handlers.on_head(head);
        handlers.on_chunk("{\"ok\":1}");
        handlers.on_done("");
    });
    worker.join();
    auto& posted = views->log("toolbar").posted;
    // Four posts are expected: the answer that the fetch was accepted, then head, chunk and done.
    ASSERT_TRUE(pump_until([&] { return posted.size() == 4; }));
    EXPECT_EQ(posted[0], json({{"k", "answer"}, {"q", 1}, {"a", {{"ok", true}, {"value", nullptr}}}}));
    EXPECT_EQ(posted[1]["k"], "head");
    EXPECT_EQ(posted[1]["status"], 200);
    // A body can hold any bytes, while a JSON string holds text, so chunks travel as base64: the 8
    // bytes of {"ok":1} become these 12 characters.
    EXPECT_EQ(posted[2], json({{"k", "chunk"}, {"id", 3}, {"data", "eyJvayI6MX0="}}));
    EXPECT_EQ(posted[3], json({{"k", "done"}, {"id", 3}, {"error", ""}}));

    // A request still running when the page navigates, and one the page cancels.
    views->page_posts("toolbar", own_source, {{"q", 2}, {"m", {{"k", "fetch"}, {"id", 4}, {"url", "https://a.example/"}}}});
    views->page_posts("toolbar", own_source, {{"q", 3}, {"m", {{"k", "fetch"}, {"id", 5}, {"url", "https://b.example/"}}}});
    // Page ids and facility ids are separate: the page's 3, 4 and 5 are the facility's 1, 2 and 3.
    // Cancelling the page's 5 therefore has to arrive as 3.
    views->page_posts("toolbar", own_source, {{"q", 4}, {"m", {{"k", "cancel"}, {"id", 5}}}});
    EXPECT_EQ(http.cancelled, std::vector<HttpRequestId>{3});
    views->made.at("toolbar").events.on_navigation();
    // Navigation cancels what is still running for the old document. That is 2 alone: 1 has
    // finished and 3 was cancelled by the page.
    EXPECT_EQ(http.cancelled, (std::vector<HttpRequestId>{3, 2}));
    views->made.at("toolbar").events.on_navigation();
    EXPECT_EQ(http.cancelled.size(), 2u) << "each request is cancelled once";
}

TEST_F(ShellFixture, ASettingsWindowFollowsADpiChangeAndAFloatingOneIsPlacedByTheProgram) {
    ASSERT_TRUE(shell->create_window(spec("settings", WindowKind::Ordinary, 900, 640)));
    ASSERT_TRUE(shell->create_window(spec("popup", WindowKind::Overlay, 372, 200)));
    // With a WM_DPICHANGED message the system suggests a new outer rectangle, here 700 by 500 at
    // 100,80.
    RECT suggested{100, 80, 100 + 700, 80 + 500};
    SendMessageW(hwnd("settings"), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT r{};
    GetWindowRect(hwnd("settings"), &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right - r.left, 700);
    EXPECT_EQ(r.bottom - r.top, 500);

    RECT before{};
    GetWindowRect(hwnd("popup"), &before);
    // The same message with the same suggestion must leave the popup where it was, since whoever
    // shows it gives its bounds.
    SendMessageW(hwnd("popup"), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    GetWindowRect(hwnd("popup"), &r);
    EXPECT_EQ(r.right - r.left, before.right - before.left);
    EXPECT_EQ(r.left, before.left);
}

TEST_F(ShellFixture, EachPageGetsThePreloadsThenTheChannelThenThePageApiOnlyOnOurOrigin) {
    ASSERT_TRUE(shell->create_window(spec("popup", WindowKind::Overlay, 372, 200)));
    const PageViewRequest& request = views->made.at("popup").request;
    EXPECT_EQ(request.page, "popup.html");
    const std::string script = from_wide(request.document_script);
    // Each text is located first and checked for npos before the order is compared, as a missing
    // later part would otherwise count as coming last.
    const std::size_t guard = script.find("if (location.origin !== \"https://orvanta.localhost\"");
    const std::size_t preload = script.find("window.OV_PRELOADED = 1;");
    const std::size_t channel = script.find("const webview = window.chrome && window.chrome.webview;");
    const std::size_t api = script.find("const post = window.webkit.messageHandlers.ov.postMessage");
    ASSERT_NE(guard, std::string::npos);
    ASSERT_NE(preload, std::string::npos);
    ASSERT_NE(channel, std::string::npos);
    ASSERT_NE(api, std::string::npos);
    EXPECT_LT(guard, preload);
    EXPECT_LT(preload, channel);
    EXPECT_LT(channel, api);
    // The script ends by calling its function with the window's label, so each window gets a
    // script of its own.
    EXPECT_NE(script.find("})(\"popup\");"), std::string::npos) << "the page API is told its window";
}

TEST_F(ShellFixture, ThePickerShownFocusedTakesTheForegroundAndGivesItsPageTheKeyboard) {
    ASSERT_TRUE(shell->create_window(spec("phrases", WindowKind::Picker, 484, 410)));
    shell->show_focused_at("phrases", Bounds{120, 90, 484, 410});
    HWND picker = hwnd("phrases");
    EXPECT_TRUE(IsWindowVisible(picker));
    RECT r{};
    GetWindowRect(picker, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    EXPECT_NE(ex_style("phrases") & WS_EX_TOPMOST, 0);
    // Whether the foreground is granted depends on the system, so without it the focus check is
    // left out and a note printed.
    if (pump_until([&] { return GetForegroundWindow() == picker; }, 5s)) {
        // The window has the foreground at this point, but passing the keyboard on to the view may
        // take further messages.
        ASSERT_TRUE(pump_until([&] { return views->log("phrases").focused > 0; }));
    } else {
        std::fprintf(stderr, "note: wine did not hand the picker the foreground; its focus was not checked\n");
    }
    shell->hide("phrases");
    ASSERT_TRUE(pump_until([&] { return !IsWindowVisible(picker); }));
}

TEST_F(ShellFixture, BalloonsComeFromTheTrayIconOnceThereIsOne) {
    // An empty optional means success; a string is the reason for failure.
    EXPECT_EQ(shell->show_balloon("Orvanta", "x"), std::optional<std::string>("no notification icon"));
    TraySpec tray;
    tray.tooltip = "Orvanta";
    // The second field is the id by which the calls below find the entry again.
    tray.menu = {{TrayMenuEntry::Kind::Check, "toggle", "启用划词工具栏", true},
                 {TrayMenuEntry::Kind::Item, "quit", "退出", false}};
    ASSERT_EQ(shell->create_tray(tray), TrayResult::Created);
    shell->set_tray_item_checked("toggle", false);
    shell->set_tray_item_text("quit", "Quit");
    shell->set_tray_tooltip("Orvanta 0.3.0");
    EXPECT_EQ(shell->show_balloon("Orvanta", "新版本可用"), std::nullopt);
    // Starts with a text, because an empty optional would look like success even if the thread had
    // not made the call.
    std::optional<std::string> from_other = std::string("not called");
    std::thread other([&] { from_other = shell->show_balloon("Orvanta", "later"); });
    // This thread pumps nothing while it joins, so the call would hang here if it waited for the
    // main thread.
    other.join();
    EXPECT_EQ(from_other, std::nullopt) << "handed to the main thread, not waited for";
    // Runs the balloon handed over by the other thread while the shell and its icon still exist.
    settle(*shell);
}

// The user's display scale of the wine prefix, changed for the processes started meanwhile
// and put back afterwards.
class ScopedLogPixels {
public:
    // The old value has to be read before the new one is written, or the destructor would put back
    // the test's own value.
    explicit ScopedLogPixels(DWORD dpi) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        key_.out(), nullptr);
        DWORD size = sizeof old_;
        // False when the value did not exist. The destructor then deletes it instead of writing
        // the 0 that `old_` still holds.
        had_ = RegQueryValueExW(key_.get(), L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
               ERROR_SUCCESS;
        RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~ScopedLogPixels() {
        if (had_) RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
        else RegDeleteValueW(key_.get(), L"LogPixels");
    }

private:
    RegKey key_;
    DWORD old_ = 0;
    bool had_ = false;
};

TEST(WebView2ShellDpi, WindowsAreSizedAtTheirMonitorsDpiAlsoWhenItIsNot96) {
    if (std::getenv("OV_EXPECT_DPI")) GTEST_SKIP() << "the run at another scale itself";
    ProcessResult result;
    {
        // wine reads the scale when a process starts: the sizes test runs again in a new one.
        ScopedLogPixels scale(144);
        // Changes the environment that the child process inherits. It is removed again after the
        // run, so processes started by later tests do not expect 144.
        SetEnvironmentVariableW(L"OV_EXPECT_DPI", L"144");
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        result = run_process(self, {L"--gtest_filter=ShellFixture.WindowsAreMadeOncePerLabelWithTheirStylesAndScaledSizes"});
        SetEnvironmentVariableW(L"OV_EXPECT_DPI", nullptr);
    }
    EXPECT_EQ(result.code, 0u) << result.output;
    // The exit code alone is not enough: a filter that matches no test, for instance after a
    // rename, can also end with 0.
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

TEST(WebView2ShellLoop, PostsFromOtherThreadsRunOnTheMainThreadInOrder) {
    WebView2Shell shell(WebView2ShellConfig{}, std::make_unique<FakeViews>());
    constexpr int threads = 4;
    constexpr int per_thread = 500;
    // `seen`, `ran` and `all_on_main` have no lock because only tasks on the main thread change
    // them. If tasks ran elsewhere, this would be a data race as well as a failed check.
    std::vector<std::vector<int>> seen(threads);
    int ran = 0;
    bool all_on_main = true;
    std::vector<std::thread> posters;
    // The start function runs on this thread inside `run`, which then handles tasks until an exit
    // is requested and returns that code.
    const int code = shell.run([&] {
        EXPECT_TRUE(shell.on_main_thread());
        for (int t = 0; t < threads; ++t) {
            // `t` is copied, since the loop variable changes while the threads run.
            posters.emplace_back([&, t] {
                EXPECT_FALSE(shell.on_main_thread());
                for (int i = 0; i < per_thread; ++i) {
                    shell.post([&, t, i] {
                        all_on_main = all_on_main && shell.on_main_thread();
                        seen[t].push_back(i);
                        // The last of the 4 * 500 = 2000 tasks asks for the exit, so no task is
                        // cut off and a lost one would keep the loop running.
                        if (++ran == threads * per_thread) shell.request_exit(3);
                    });
                }
            });
        }
    });
    // No poster can block here: the loop ended after all 2000 tasks had run, so every post had
    // already been made.
    for (auto& p : posters) p.join();
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(all_on_main);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(per_thread));
        // Order is promised within one thread only; tasks of different threads may interleave in
        // any way.
        for (int i = 0; i < per_thread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
    // The first exit code stays: 5 is ignored after 3, and a later `run` returns 3 without calling
    // its start function.
    shell.request_exit(5);
    EXPECT_EQ(shell.run([] { ADD_FAILURE() << "no second start after an exit request"; }), 3);
}

TEST(WebView2ShellLoop, ATaskInAModalLoopLetsTheNextTasksRunInOrder) {
    WebView2Shell shell(WebView2ShellConfig{}, std::make_unique<FakeViews>());
    std::vector<std::string> order;
    // The start function stays unfinished while it pumps messages itself, and "b" and "c" must run
    // inside that inner loop. A shell that held tasks back until the current one returned would
    // time out here.
    const int code = shell.run([&] {
        shell.post([&] { order.push_back("b"); });
        shell.post([&] { order.push_back("c"); });
        // As a menu or a window drag runs the messages while the task waits in it.
        EXPECT_TRUE(pump_until([&] { return order.size() == 2; }));
        order.push_back("a done");
        // Posted from a task that has just left the inner loop, so it shows that the queue still
        // works afterwards.
        shell.post([&] {
            order.push_back("d");
            shell.request_exit(0);
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a done", "d"}));
}

TEST(WebView2ShellLoop, TheTrayIconLeavesWithTheLoop) {
    WebView2Shell shell(WebView2ShellConfig{}, std::make_unique<FakeViews>());
    // Starts with a text, so the empty value checked below proves that the call inside the loop
    // was made and succeeded.
    std::optional<std::string> while_running = std::string("not asked");
    const int code = shell.run([&] {
        TraySpec tray;
        tray.tooltip = "Orvanta";
        tray.menu = {{TrayMenuEntry::Kind::Item, "quit", "退出", false}};
        EXPECT_EQ(shell.create_tray(tray), TrayResult::Created);
        while_running = shell.show_balloon("Orvanta", "x");
        shell.request_exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(while_running, std::nullopt);
    // The shell object still exists, yet the answer is the same as before any tray was created:
    // the icon's life ends with the loop, not with the shell.
    EXPECT_EQ(shell.show_balloon("Orvanta", "x"), std::optional<std::string>("no notification icon"));
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
