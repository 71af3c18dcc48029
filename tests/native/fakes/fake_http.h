#pragma once
// An HTTP facility that answers from a script. Each request takes the next answer; an
// answer can be held until the test releases it, to see who waits behind an exchange.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"

namespace orvanta::fakes {

class FakeHttp final : public platform::Http {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string error;  // non-empty: the transfer fails (no connection, time-out)
        std::string content_type = "application/json";
        bool hold = false;  // wait for release() before answering
    };

    void push(Answer answer) {
        std::lock_guard guard(mutex_);
        script_.push_back(std::move(answer));
    }

    util::Result<platform::HttpRequestId> start(platform::HttpRequest request, platform::HttpHandlers handlers) override {
        Answer answer;
        {
            std::lock_guard guard(mutex_);
            requests_.push_back(request);
            if (!script_.empty()) {
                answer = script_.front();
                script_.pop_front();
            } else {
                answer.error = "no scripted answer";
            }
        }
        changed_.notify_all();
        auto deliver = [this, answer, handlers] {
            if (answer.hold) {
                std::unique_lock guard(mutex_);
                changed_.wait(guard, [&] { return released_ > 0; });
                --released_;
            }
            if (!answer.error.empty()) {
                handlers.on_done(answer.error);
                return;
            }
            platform::HttpHead head;
            head.status = answer.status;
            head.headers = {{"content-type", answer.content_type}};
            handlers.on_head(head);
            handlers.on_chunk(answer.body);
            handlers.on_done("");
        };
        // Like the real facility, answers come from another thread.
        std::thread(deliver).detach();
        return util::Result<platform::HttpRequestId>::ok(++next_id_);
    }

    void cancel(platform::HttpRequestId) override {}

    void release() {
        {
            std::lock_guard guard(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }

    std::vector<platform::HttpRequest> requests() const {
        std::lock_guard guard(mutex_);
        return requests_;
    }

    void wait_for_requests(std::size_t count) {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return requests_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Answer> script_;
    std::vector<platform::HttpRequest> requests_;
    int released_ = 0;
    platform::HttpRequestId next_id_ = 0;
};

}  // namespace orvanta::fakes
