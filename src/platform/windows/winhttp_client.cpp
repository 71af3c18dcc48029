#include "platform/windows/winhttp_client.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "platform/windows/low_level_hooks.h"
#include "platform/windows/wide.h"

namespace orvanta::platform::windows_backend {
namespace {

bool header_text_ok(std::string_view text) {
    for (unsigned char c : text)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// A WinHTTP handle closed once, by whichever side (the request's thread or a cancel) is
// first.
class InternetHandle {
public:
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET h) : h_(h) {}
    ~InternetHandle() { close(); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return h_; }
    void close() {
        if (h_) WinHttpCloseHandle(h_);
        h_ = nullptr;
    }

private:
    HINTERNET h_ = nullptr;
};

struct Transfer {
    HttpRequestId id = 0;
    HttpRequest request;
    HttpHandlers handlers;
    std::atomic<bool> cancelled{false};
    std::mutex mu;              // guards `request_handle` between the thread and a cancel
    HINTERNET request_handle = nullptr;
};

std::string last_error_text() {
    const DWORD code = GetLastError();
    return system_error_text(code);
}

std::string query_text(HINTERNET request, DWORD what) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (size == 0) return {};
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    text.resize(size / sizeof(wchar_t));
    return from_wide(text);
}

}  // namespace

struct WinHttpClient::Impl {
    WinHttpOptions options;
    InternetHandle session;

    explicit Impl(WinHttpOptions o, HINTERNET s) : options(std::move(o)), session(s) {}
    std::atomic<HttpRequestId> next_id{1};
    std::mutex mu;
    std::map<HttpRequestId, std::shared_ptr<Transfer>> live;

    void finish(Transfer& t, const std::string& error) {
        {
            std::lock_guard lock(mu);
            live.erase(t.id);
        }
        if (!t.cancelled && t.handlers.on_done) t.handlers.on_done(error);
    }

    void run(const std::shared_ptr<Transfer>& t) {
        const std::wstring url = to_wide(t->request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return finish(*t, last_error_text());
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        // The fragment never goes on the wire.
        std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (const auto hash = extra.find(L'#'); hash != std::wstring::npos) extra.resize(hash);
        path += extra;
        if (path.empty()) path = L"/";

        InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection.get()) return finish(*t, last_error_text());
        const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
        HINTERNET raw = WinHttpOpenRequest(connection.get(), to_wide(t->request.method).c_str(), path.c_str(),
                                           nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
        if (!raw) return finish(*t, last_error_text());
        {
            std::lock_guard lock(t->mu);
            if (t->cancelled) {
                WinHttpCloseHandle(raw);
                return finish(*t, {});
            }
            t->request_handle = raw;
        }
        auto close_request = [&t] {
            std::lock_guard lock(t->mu);
            if (t->request_handle) WinHttpCloseHandle(t->request_handle);
            t->request_handle = nullptr;
        };

        DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(raw, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
        if (t->request.timeout_ms > 0) {
            const int ms = t->request.timeout_ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(t->request.timeout_ms);
            WinHttpSetTimeouts(raw, ms, ms, ms, ms);
        }
        std::wstring headers;
        for (const auto& [name, value] : t->request.headers) headers += to_wide(name + ": " + value) + L"\r\n";
        const std::string& body = t->request.body;
        const bool sent =
            WinHttpSendRequest(raw, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                               static_cast<DWORD>(-1L), body.empty() ? WINHTTP_NO_REQUEST_DATA : (void*)body.data(),
                               static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) &&
            WinHttpReceiveResponse(raw, nullptr);
        if (!sent) {
            const std::string error = last_error_text();
            close_request();
            return finish(*t, error);
        }

        HttpHead head;
        DWORD status = 0;
        DWORD size = sizeof status;
        WinHttpQueryHeaders(raw, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                            &status, &size, WINHTTP_NO_HEADER_INDEX);
        head.status = static_cast<int>(status);
        head.status_text = query_text(raw, WINHTTP_QUERY_STATUS_TEXT);
        const std::string raw_headers = query_text(raw, WINHTTP_QUERY_RAW_HEADERS_CRLF);
        const auto first_line = raw_headers.find("\r\n");
        head.headers = parse_raw_headers(first_line == std::string::npos ? std::string_view()
                                                                          : std::string_view(raw_headers).substr(first_line + 2));
        if (t->cancelled) {
            close_request();
            return finish(*t, {});
        }
        if (t->handlers.on_head) t->handlers.on_head(head);

        std::string chunk;
        for (;;) {
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(raw, &available)) {
                const std::string error = last_error_text();
                close_request();
                return finish(*t, error);
            }
            if (available == 0) break;
            chunk.resize(available);
            DWORD got = 0;
            if (!WinHttpReadData(raw, chunk.data(), available, &got)) {
                const std::string error = last_error_text();
                close_request();
                return finish(*t, error);
            }
            if (got == 0) break;
            if (t->cancelled) break;
            if (t->handlers.on_chunk) t->handlers.on_chunk(std::string_view(chunk.data(), got));
        }
        close_request();
        finish(*t, {});
    }
};

HttpHeaders parse_raw_headers(std::string_view block) {
    HttpHeaders out;
    while (!block.empty()) {
        const auto end = block.find("\r\n");
        const std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
        const auto colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos || colon == 0) continue;
        std::string name(line.substr(0, colon));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        out.emplace_back(std::move(name), std::string(value));
    }
    return out;
}

namespace {

HINTERNET open_session() {
    HINTERNET session = WinHttpOpen(L"Orvanta", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    // Before Windows 8.1 (and in some wine versions) the automatic proxy is unknown.
    if (!session)
        session = WinHttpOpen(L"Orvanta", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    return session;
}

}  // namespace

WinHttpClient::WinHttpClient(WinHttpOptions options)
    : impl_(std::make_shared<Impl>(std::move(options), open_session())) {}

WinHttpClient::~WinHttpClient() {
    std::vector<HttpRequestId> ids;
    {
        std::lock_guard lock(impl_->mu);
        for (const auto& [id, t] : impl_->live) ids.push_back(id);
    }
    for (auto id : ids) cancel(id);
}

util::Result<HttpRequestId> WinHttpClient::start(HttpRequest request, HttpHandlers handlers) {
    using R = util::Result<HttpRequestId>;
    if (!impl_->options.allow || !impl_->options.allow(request.url)) return R::fail("url not allowed");
    if (!impl_->session.get()) return R::fail("bad request");
    for (const auto& [name, value] : request.headers)
        if (name.empty() || !header_text_ok(name) || !header_text_ok(value) || name.find(':') != std::string::npos)
            return R::fail("bad request");
    if (request.method.empty() || !header_text_ok(request.method) || request.method.find(' ') != std::string::npos)
        return R::fail("bad request");
    auto t = std::make_shared<Transfer>();
    t->id = impl_->next_id++;
    t->request = std::move(request);
    t->handlers = std::move(handlers);
    {
        std::lock_guard lock(impl_->mu);
        impl_->live[t->id] = t;
    }
    try {
        // The thread keeps the facility's state alive until its request has ended.
        std::thread([impl = impl_, t] { impl->run(t); }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(impl_->mu);
        impl_->live.erase(t->id);
        return R::fail("bad request");
    }
    return R::ok(t->id);
}

void WinHttpClient::cancel(HttpRequestId id) {
    std::shared_ptr<Transfer> t;
    {
        std::lock_guard lock(impl_->mu);
        const auto it = impl_->live.find(id);
        if (it == impl_->live.end()) return;
        t = it->second;
    }
    std::lock_guard lock(t->mu);
    t->cancelled = true;
    // Ends the call the request's thread is in; the thread then finds the handle gone.
    if (t->request_handle) WinHttpCloseHandle(t->request_handle);
    t->request_handle = nullptr;
}

}  // namespace orvanta::platform::windows_backend
