/*
 * Requests are checked and turned into curl handles on the caller's thread, then handed to a
 * single worker thread that runs them all and calls their handlers. A started request sits in a
 * queue and in a shared table of live ones; the worker moves it to a map of its own, lets curl
 * feed the header and body callbacks, and drops it once it is done or cancelled. The queues and
 * the live table are shared under one mutex, which is not held while handlers run, so a handler
 * may itself start or cancel requests. Queued work must be followed by a wakeup, since the idle
 * worker sleeps.
 */
#include "platform/linux/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace orvanta::platform::linux_backend {
namespace {

// How long the worker waits while no transfer runs: an hour, woken earlier by every call.
constexpr int kIdleWaitMs = 60 * 60 * 1000;

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    // Copied out, because the view may point into curl's buffer, which is valid only during the
    // callback.
    return std::string(s);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The system's trust store as curl was built to find it.
std::string system_ca_bundle() {
    curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    // cainfo is null when curl was built without a default bundle; the fixed path below is used
    // then.
    if (info && info->cainfo) return read_file(info->cainfo);
    return read_file("/etc/ssl/certs/ca-certificates.crt");
}

// A CR or LF would end the header line and begin another, and a NUL would cut the text short where
// it is passed on as a C string. Other bytes, non-ASCII ones included, are let through.
bool has_header_chars_only(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// A token of HTTP (RFC 9110 5.6.2): what a header name must be.
bool is_token(std::string_view s) {
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    // An empty name is refused, and so is one with a space or a colon: "X-Id" passes, "X Id" and
    // "X:Id" do not.
    return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
    });
}

// The methods the pages use: the engines and the update check read and post, the account
// page also signs devices out and deletes the account.
bool is_page_method(std::string_view method) { return method == "GET" || method == "POST" || method == "DELETE"; }

// Headers that frame the message or pick the server: the HTTP client sets them itself.
bool is_framing_header(std::string_view name) {
    const std::string n = lower(std::string(name));
    return n == "host" || n == "content-length" || n == "connection" || n == "transfer-encoding";
}

}  // namespace

// One request with everything curl points at while it runs: the body, the header list and this
// object itself as callback data. It must therefore stay at one address and outlive its time in
// the multi handle, which the shared pointers in the worker's map and the live table see to.
struct Transfer {
    HttpRequestId id = 0;
    HttpRequest request;
    HttpHandlers handlers;
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    std::atomic<bool> cancelled{false};
    HttpHead head;
    bool head_sent = false;
    bool in_headers = false;

    ~Transfer() {
        if (header_list) curl_slist_free_all(header_list);
        if (easy) curl_easy_cleanup(easy);
    }

    // Reached from the end of the headers, from the first body data and from a successful finish;
    // head_sent makes on_head run at most once, and before any chunk.
    void send_head() {
        if (head_sent || cancelled) return;
        head_sent = true;
        if (handlers.on_head) handlers.on_head(head);
    }

    static size_t on_header(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        // Returning fewer bytes than were offered makes curl abort the transfer; finish then stays
        // silent because the request is cancelled.
        if (t->cancelled) return 0;
        std::string_view line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line: an interim 1xx answer is replaced by the final one.
            t->head = HttpHead{};
            long status = 0;
            // For "HTTP/1.1 404 Not Found" rest is "404 Not Found", so the status is 404 and the
            // text, from offset 4, is "Not Found". HTTP/2 sends no reason text and leaves it
            // empty.
            std::string_view rest = line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
            status = std::strtol(std::string(rest.substr(0, 3)).c_str(), nullptr, 10);
            t->head.status = static_cast<int>(status);
            t->head.status_text = rest.size() > 4 ? trim(rest.substr(4)) : "";
            t->in_headers = true;
            return n;
        }
        const std::string trimmed = trim(line);
        if (trimmed.empty()) {
            // The blank line ends a header block. After an interim answer such as 103 nothing is
            // sent yet, as the final status line is still to come.
            if (t->head.status >= 200) t->send_head();
            t->in_headers = false;
            return n;
        }
        const auto colon = trimmed.find(':');
        if (colon != std::string::npos)
            t->head.headers.emplace_back(lower(trim(std::string_view(trimmed).substr(0, colon))),
                                         trim(std::string_view(trimmed).substr(colon + 1)));
        return n;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->cancelled) return 0;
        t->send_head();
        if (n && t->handlers.on_chunk) t->handlers.on_chunk(std::string_view(data, n));
        return n;
    }
};

// The mutex guards incoming, cancels and live. ca_blob and multi are set before the worker starts
// and stay unchanged while it runs.
struct CurlHttp::Impl {
    CurlHttpOptions options;
    std::string ca_blob;  // system store plus the extra file, when one is given
    CURLM* multi = nullptr;
    std::thread worker;
    std::mutex mu;
    std::deque<std::shared_ptr<Transfer>> incoming;
    std::deque<HttpRequestId> cancels;
    std::map<HttpRequestId, std::shared_ptr<Transfer>> live;  // started, not finished (guarded by mu)
    std::atomic<HttpRequestId> next_id{1};
    std::atomic<bool> stopping{false};

    // Runs on the caller's thread before the worker can see the transfer. The request must already
    // be in its final place in t, because curl keeps pointers into it.
    bool configure(Transfer& t) {
        CURL* e = curl_easy_init();
        if (!e) return false;
        t.easy = e;
        curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
        // A redirect is handed to the caller as an ordinary 3xx answer. Following it here would
        // reach a URL that options.allow was never asked about.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps curl from using signals for time-outs, which do not suit a program with several
        // threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
        // This limits the whole transfer, body included, so a long stream is cut off when it runs
        // out. Zero leaves the total time unlimited.
        if (t.request.timeout_ms) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(t.request.timeout_ms));
        if (!ca_blob.empty()) {
            // NOCOPY makes curl read ca_blob in place, so the string must not change or go away
            // while a handle uses it.
            curl_blob blob{ca_blob.data(), ca_blob.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
        const std::string& method = t.request.method;
        if (method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else {
            // The explicit size lets a body contain NUL bytes. curl does not copy POSTFIELDS, so
            // the body has to live as long as the transfer.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
            // DELETE is set up as a POST with another method name, and so carries its body the
            // same way.
            if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        bool has_content_type = false;
        for (const auto& [name, value] : t.request.headers) {
            if (lower(name) == "content-type") has_content_type = true;
            t.header_list = curl_slist_append(t.header_list, (name + ": " + value).c_str());
        }
        // curl would otherwise label a body as a form.
        if (!has_content_type && method != "GET")
            t.header_list = curl_slist_append(t.header_list, "Content-Type: text/plain;charset=UTF-8");
        // A header name with nothing after the colon removes curl's own header, here the "Expect:
        // 100-continue" that can delay larger bodies.
        t.header_list = curl_slist_append(t.header_list, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        return true;
    }

    // Any complete HTTP answer counts as success, so a 404 arrives through on_head and ends like a
    // 200. A failure before the headers are complete calls on_done without on_head, and a
    // cancelled request gets no on_done.
    void finish(Transfer& t, CURLcode code) {
        curl_multi_remove_handle(multi, t.easy);
        if (t.cancelled) return;
        if (code == CURLE_OK) {
            t.send_head();
            if (t.handlers.on_done) t.handlers.on_done("");
        } else if (t.handlers.on_done) {
            t.handlers.on_done(curl_easy_strerror(code));
        }
    }

    void loop() {
        // Touched by the worker alone, so it needs no lock, unlike live.
        std::map<HttpRequestId, std::shared_ptr<Transfer>> running;
        while (!stopping) {
            std::deque<std::shared_ptr<Transfer>> added;
            std::deque<HttpRequestId> cancelled;
            {
                // Both queues are taken under one lock, so a cancel is never picked up ahead of
                // the request it belongs to.
                std::lock_guard lock(mu);
                added.swap(incoming);
                cancelled.swap(cancels);
            }
            for (auto& t : added) {
                if (t->cancelled) continue;  // its cancel below ends it
                curl_multi_add_handle(multi, t->easy);
                running[t->id] = t;
            }
            for (HttpRequestId id : cancelled) {
                // A request cancelled before it ever ran is in `live` only.
                if (auto it = running.find(id); it != running.end()) {
                    curl_multi_remove_handle(multi, it->second->easy);
                    running.erase(it);
                }
                std::lock_guard lock(mu);
                live.erase(id);
            }
            int still = 0;
            // The header and body callbacks, and through them on_head and on_chunk, run inside
            // this call.
            curl_multi_perform(multi, &still);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                // Copied now, because finish removes the handle from the multi handle and msg is
                // invalid after that.
                const CURLcode code = msg->data.result;
                if (!raw) continue;
                const HttpRequestId id = raw->id;
                // Holds the transfer through finish and both erases. It is released after the lock
                // below, so the curl handle is not cleaned up under the mutex.
                auto keep = running[id];
                finish(*raw, code);
                running.erase(id);
                std::lock_guard lock(mu);
                live.erase(id);
            }
            // A new request, a cancel and the end all call curl_multi_wakeup, and a running
            // transfer's own time-outs shorten the wait inside libcurl; with nothing running
            // the worker therefore sleeps until it is woken.
            curl_multi_poll(multi, nullptr, 0, running.empty() ? kIdleWaitMs : 1000, nullptr);
        }
    }
};

CurlHttp::CurlHttp(CurlHttpOptions options) : impl_(std::make_unique<Impl>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl_->options = std::move(options);
    // A blob replaces curl's default store instead of adding to it, hence the system bundle in
    // front. The line break keeps the last line of one file from running into the first of the
    // next.
    if (!impl_->options.extra_ca_file.empty()) {
        impl_->ca_blob = system_ca_bundle() + "\n" + read_file(impl_->options.extra_ca_file);
    }
    impl_->multi = curl_multi_init();
    // The raw pointer stays valid because the destructor joins the worker before impl_ is freed.
    impl_->worker = std::thread([impl = impl_.get()] { impl->loop(); });
}

// The flag is set before the wakeup so that the woken worker sees it, and the join comes before
// the cleanup because the worker uses the multi handle. Unfinished requests end without on_done.
// Must not run inside a handler, as the worker cannot join itself.
CurlHttp::~CurlHttp() {
    impl_->stopping = true;
    curl_multi_wakeup(impl_->multi);
    if (impl_->worker.joinable()) impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
}

// All checks come before a curl handle is made, and without an allow function every URL is
// refused. On success the handlers run on the worker thread, possibly before this call has
// returned the id.
util::Result<HttpRequestId> CurlHttp::start(HttpRequest request, HttpHandlers handlers) {
    if (!impl_->options.allow || !impl_->options.allow(request.url))
        return util::Result<HttpRequestId>::fail("url not allowed");
    for (const auto& [name, value] : request.headers)
        if (!is_token(name) || is_framing_header(name) || !has_header_chars_only(value))
            return util::Result<HttpRequestId>::fail("bad request");
    if (!is_page_method(request.method)) return util::Result<HttpRequestId>::fail("bad request");
    auto t = std::make_shared<Transfer>();
    t->id = impl_->next_id++;
    t->request = std::move(request);
    t->handlers = std::move(handlers);
    if (!impl_->configure(*t)) return util::Result<HttpRequestId>::fail("bad request");
    {
        std::lock_guard lock(impl_->mu);
        impl_->incoming.push_back(t);
        // Entered together with the queue, so that cancel can find a request the worker has not
        // picked up yet.
        impl_->live[t->id] = t;
    }
    curl_multi_wakeup(impl_->multi);
    return util::Result<HttpRequestId>::ok(t->id);
}

// A cancelled request counts until the worker has dropped it, and a finishing one still counts
// during its on_done.
std::size_t CurlHttp::live_requests() const {
    std::lock_guard lock(impl_->mu);
    return impl_->live.size();
}

// Does not wait: the flag stops further handler calls, but one already under way on the worker may
// still be running on return. An unknown or finished id is ignored.
void CurlHttp::cancel(HttpRequestId id) {
    {
        std::lock_guard lock(impl_->mu);
        auto it = impl_->live.find(id);
        if (it == impl_->live.end()) return;
        it->second->cancelled = true;
        impl_->cancels.push_back(id);
    }
    // A wakeup sent while the worker is not polling makes its next poll return at once, so it is
    // not lost.
    curl_multi_wakeup(impl_->multi);
}

}  // namespace orvanta::platform::linux_backend
