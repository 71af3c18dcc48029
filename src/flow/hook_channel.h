#pragma once
// The hook channel: one unbounded queue of small messages from the mouse and keyboard hooks
// (and from Flow) to the ov-flow watcher. Sending never blocks for longer than a push.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta::flow {

enum class HookKind : std::uint8_t {
    Selection = 0,      // a left drag or a multiple click elsewhere ended
    Press = 1,          // a left, right or middle press outside the toolbar and the popup
    Wheel = 2,          // a wheel turn anywhere
    PhraseTrigger = 3,  // ";" typed twice
    OwnClick = 4,       // a left press on the toolbar (flag 0) or the popup (flag 1) released
    PopupMoved = 5,     // a drag of the popup ended after moving it
};

struct HookMessage {
    HookKind kind = HookKind::Press;
    std::uint8_t flag = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const HookMessage&, const HookMessage&) = default;
};

class HookChannel {
public:
    void send(const HookMessage& message) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(message);
        }
        ready_.notify_one();
    }

    std::optional<HookMessage> try_receive() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }

    // Waits up to `timeout` of real time for a message. This is the one wait in the capture
    // logic that does not go through util::Clock: it only bounds how long ov-flow sleeps.
    std::optional<HookMessage> receive_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
        return pop_locked();
    }

private:
    std::optional<HookMessage> pop_locked() {
        if (queue_.empty()) return std::nullopt;
        HookMessage m = queue_.front();
        queue_.pop_front();
        return m;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<HookMessage> queue_;
};

// Every sender holds the channel; it lives as long as its last holder.
using HookSender = std::shared_ptr<HookChannel>;

}  // namespace orvanta::flow
