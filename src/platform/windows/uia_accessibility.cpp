#include "platform/windows/uia_accessibility.h"

#include <objbase.h>

#include <climits>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "flow/window_info.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"
#include "platform/windows/win32_desktop.h"

namespace orvanta::platform::windows_backend {

uia::IUIAutomation* make_uia_client() {
    uia::IUIAutomation* client = nullptr;
    const HRESULT hr = CoCreateInstance(uia::clsid_cuiautomation, nullptr, CLSCTX_INPROC_SERVER,
                                        uia::IUIAutomation::iid, reinterpret_cast<void**>(&client));
    return SUCCEEDED(hr) ? client : nullptr;
}

// The thread that owns the client and runs the questions in order. It holds its own
// reference to this state, so a question stuck in a hung provider keeps it alive after the
// owner is gone; the thread ends once it gets back and sees the stop.
class UiaWorker {
public:
    using Job = std::function<void(uia::IUIAutomation*)>;

    UiaWorker(std::chrono::milliseconds deadline, UiaAccessibility::ClientMaker make)
        : deadline_(deadline), make_(std::move(make)) {}

    static void start(const std::shared_ptr<UiaWorker>& self) {
        std::thread([self] { self->run(); }).detach();
    }

    void stop() {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        wake_.notify_all();
    }

    void post(Job job) {
        {
            std::lock_guard lock(mu_);
            if (stopping_) return;
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

    // Runs `question` with the client on the worker; absent when it is not answered within
    // the deadline (or the worker is stopping).
    template <typename R>
    std::optional<R> ask(std::function<R(uia::IUIAutomation*)> question) {
        auto answer = std::make_shared<std::promise<R>>();
        auto future = answer->get_future();
        post([answer, question = std::move(question)](uia::IUIAutomation* client) {
            answer->set_value(question(client));
        });
        if (future.wait_for(deadline_) != std::future_status::ready) return std::nullopt;
        try {
            return future.get();
        } catch (const std::future_error&) {
            return std::nullopt;  // dropped unanswered: the worker is stopping
        }
    }

private:
    void run() {
        // Every thread joins the multi-threaded apartment; the result is ignored (a thread
        // that COM already knows keeps what it has).
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ComRef<uia::IUIAutomation> client(make_ ? make_() : make_uia_client());
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mu_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job(client.get());
        }
        std::deque<Job> left;
        {
            std::lock_guard lock(mu_);
            left.swap(jobs_);
        }
        // Questions left are dropped unanswered; ranges they hold are released here, on the
        // thread that obtained them.
        left.clear();
    }

    const std::chrono::milliseconds deadline_;
    UiaAccessibility::ClientMaker make_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
};

namespace {

// The element that has the keyboard focus, or null.
ComRef<uia::IUIAutomationElement> focused_element(uia::IUIAutomation* client) {
    ComRef<uia::IUIAutomationElement> element;
    if (!client || FAILED(client->GetFocusedElement(element.out()))) return {};
    return element;
}

// A failed query counts as not a password field.
bool is_password(uia::IUIAutomationElement* element) {
    BOOL password = FALSE;
    return SUCCEEDED(element->get_CurrentIsPassword(&password)) && password;
}

template <typename Pattern>
ComRef<Pattern> pattern_of(uia::IUIAutomationElement* element, int pattern_id) {
    ComRef<Pattern> pattern;
    if (FAILED(element->GetCurrentPatternAs(pattern_id, Pattern::iid, pattern.out_void()))) return {};
    return pattern;
}

ValueState value_state(uia::IUIAutomationElement* element) {
    auto value = pattern_of<uia::IUIAutomationValuePattern>(element, uia::value_pattern_id);
    if (!value) return ValueState::absent;
    BOOL read_only = TRUE;
    if (SUCCEEDED(value->get_CurrentIsReadOnly(&read_only)) && !read_only) return ValueState::writable;
    return ValueState::read_only;
}

ComRef<uia::IUIAutomationTextRangeArray> selection_of(uia::IUIAutomationElement* element) {
    auto text = pattern_of<uia::IUIAutomationTextPattern>(element, uia::text_pattern_id);
    ComRef<uia::IUIAutomationTextRangeArray> ranges;
    if (!text || FAILED(text->GetSelection(ranges.out()))) return {};
    return ranges;
}

std::optional<std::string> range_text(uia::IUIAutomationTextRange* range, int max_length) {
    Bstr text;
    if (FAILED(range->GetText(max_length, text.out()))) return std::nullopt;
    return from_wide(text.view());
}

// The texts of the selected ranges; a range that cannot be had or read is skipped.
std::vector<std::string> selected_texts(uia::IUIAutomationTextRangeArray* ranges) {
    std::vector<std::string> texts;
    int length = 0;
    if (FAILED(ranges->get_Length(&length))) return texts;
    for (int i = 0; i < length; ++i) {
        ComRef<uia::IUIAutomationTextRange> range;
        if (FAILED(ranges->GetElement(i, range.out())) || !range) continue;
        if (auto text = range_text(range.get(), static_cast<int>(max_range_text_units))) texts.push_back(*text);
    }
    return texts;
}

std::optional<FocusedFacts> read_facts(uia::IUIAutomation* client) {
    auto element = focused_element(client);
    if (!element) return std::nullopt;
    FocusedFacts facts;
    facts.password = is_password(element.get());
    if (facts.password) return facts;
    uia::CONTROLTYPEID type = 0;
    if (FAILED(element->get_CurrentControlType(&type))) type = 0;
    facts.control_type = type;
    facts.value = value_state(element.get());
    if (auto ranges = selection_of(element.get())) facts.selection = selected_texts(ranges.get());
    return facts;
}

bool classic_password_focused() {
    Win32Desktop desktop;
    return flow::focused_is_password_edit(desktop);
}

// A range of the focused element, kept by the worker: every call on it runs there.
class UiaTextRange final : public TextRange {
public:
    UiaTextRange(std::shared_ptr<UiaWorker> worker, std::shared_ptr<ComRef<uia::IUIAutomationTextRange>> range)
        : worker_(std::move(worker)), range_(std::move(range)) {}
    ~UiaTextRange() override {
        worker_->post([range = std::move(range_)](uia::IUIAutomation*) { range->reset(); });
    }

    std::optional<bool> is_caret() override {
        auto order = ask<std::optional<int>>([](uia::IUIAutomationTextRange* r) -> std::optional<int> {
            int order = 0;
            if (FAILED(r->CompareEndpoints(uia::TextPatternRangeEndpoint_Start, r, uia::TextPatternRangeEndpoint_End,
                                           &order)))
                return std::nullopt;
            return order;
        });
        if (!order || !*order) return std::nullopt;
        return **order == 0;
    }
    bool move_start_back(std::size_t characters) override {
        if (characters > static_cast<std::size_t>(INT_MAX)) return false;
        const int count = -static_cast<int>(characters);
        return ask<bool>([count](uia::IUIAutomationTextRange* r) {
                   int moved = 0;
                   return SUCCEEDED(r->MoveEndpointByUnit(uia::TextPatternRangeEndpoint_Start,
                                                          uia::TextUnit_Character, count, &moved));
               }).value_or(false);
    }
    std::optional<std::string> text() override {
        return ask<std::optional<std::string>>([](uia::IUIAutomationTextRange* r) { return range_text(r, -1); })
            .value_or(std::nullopt);
    }
    bool select() override {
        return ask<bool>([](uia::IUIAutomationTextRange* r) { return SUCCEEDED(r->Select()); }).value_or(false);
    }

private:
    template <typename R>
    std::optional<R> ask(std::function<R(uia::IUIAutomationTextRange*)> call) {
        auto range = range_;
        return worker_->ask<std::optional<R>>([range, call](uia::IUIAutomation*) -> std::optional<R> {
                          if (!*range) return std::nullopt;
                          return call(range->get());
                      })
            .value_or(std::nullopt);
    }

    std::shared_ptr<UiaWorker> worker_;
    std::shared_ptr<ComRef<uia::IUIAutomationTextRange>> range_;
};

}  // namespace

UiaAccessibility::UiaAccessibility(std::chrono::milliseconds deadline, ClientMaker make)
    : worker_(std::make_shared<UiaWorker>(deadline, std::move(make))) {
    UiaWorker::start(worker_);
}

UiaAccessibility::~UiaAccessibility() { worker_->stop(); }

bool UiaAccessibility::has_client() {
    return worker_->ask<bool>([](uia::IUIAutomation* client) { return client != nullptr; }).value_or(false);
}

std::optional<FocusedFacts> UiaAccessibility::focused_facts() {
    return worker_->ask<std::optional<FocusedFacts>>(read_facts).value_or(std::nullopt);
}

std::optional<FocusedSelection> UiaAccessibility::focused_selection() {
    struct Found {
        FocusedSelection selection;
        std::shared_ptr<ComRef<uia::IUIAutomationTextRange>> first;
    };
    auto found = worker_->ask<std::optional<Found>>([](uia::IUIAutomation* client) -> std::optional<Found> {
        auto element = focused_element(client);
        if (!element) return std::nullopt;
        Found out;
        out.selection.password = is_password(element.get());
        auto ranges = selection_of(element.get());
        if (!ranges) return std::nullopt;
        int length = 0;
        if (FAILED(ranges->get_Length(&length)) || length < 0) length = 0;
        out.selection.range_count = static_cast<std::size_t>(length);
        if (length > 0) {
            auto first = std::make_shared<ComRef<uia::IUIAutomationTextRange>>();
            if (SUCCEEDED(ranges->GetElement(0, first->out())) && *first) out.first = first;
        }
        return out;
    });
    if (!found || !*found) return std::nullopt;
    FocusedSelection selection = std::move((*found)->selection);
    if ((*found)->first) selection.first = std::make_unique<UiaTextRange>(worker_, (*found)->first);
    return selection;
}

bool UiaAccessibility::focused_is_password() {
    if (classic_password_focused()) return true;
    return worker_
        ->ask<bool>([](uia::IUIAutomation* client) {
            auto element = focused_element(client);
            return element && is_password(element.get());
        })
        .value_or(false);
}

}  // namespace orvanta::platform::windows_backend
