#pragma once
// A first-come, first-served lock. The credential exchange holds it across a whole network
// round trip, and the settings window and the toolbar window must take turns in the order
// they asked: a plain mutex may hand the lock to whoever wakes first. Tickets make the order
// explicit.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orvanta::account {

class FairLock {
public:
    void lock() {
        std::unique_lock guard(mutex_);
        const std::uint64_t ticket = next_ticket_++;
        turn_changed_.wait(guard, [&] { return serving_ == ticket; });
    }

    void unlock() {
        {
            std::lock_guard guard(mutex_);
            ++serving_;
        }
        turn_changed_.notify_all();
    }

    // How many callers hold or wait for the lock (tests wait for a second caller to queue).
    std::uint64_t queued() const {
        std::lock_guard guard(mutex_);
        return next_ticket_ - serving_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable turn_changed_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
};

}  // namespace orvanta::account
