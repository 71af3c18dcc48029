#pragma once
// The single-instance guard on a Unix socket in a private folder of the user's run-time
// folder. A lock file says whether an instance runs; the socket carries a later start's
// arguments to it. Peers of another user are refused.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/single_instance.h"

namespace orvanta::platform::linux_backend {

class UnixSingleInstance final : public SingleInstance {
public:
    // `folder`: the guard's private folder (created 0700). `post_to_main` runs a task on the
    // main thread. `reach_ms`: how long a later start keeps trying to reach a running instance.
    UnixSingleInstance(std::filesystem::path folder, std::function<void(std::function<void()>)> post_to_main,
                       int reach_ms = 10000);
    ~UnixSingleInstance() override;
    UnixSingleInstance(const UnixSingleInstance&) = delete;
    UnixSingleInstance& operator=(const UnixSingleInstance&) = delete;

    InstanceRole acquire(const InstanceMessage& mine, std::function<void(InstanceMessage)> on_second) override;
    // Why acquire answered Failed.
    const std::string& failure() const { return failure_; }

private:
    void serve(std::function<void(InstanceMessage)> on_second);

    std::filesystem::path folder_;
    std::function<void(std::function<void()>)> post_;
    int reach_ms_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    std::thread server_;
    std::string failure_;
};

}  // namespace orvanta::platform::linux_backend
