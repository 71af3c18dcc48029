#pragma once
// Start-up glue shared by every backend: the async runtime with its blocking pool, the
// answer to a second start, and the setup run inside the shell's loop with its failure
// rule (the error on the standard error stream, then the process ends at once).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "main/dispatcher.h"
#include "main/setup.h"
#include "platform/shell.h"
#include "platform/single_instance.h"

namespace orvanta::main {

// The async runtime: a few worker threads for async commands, and a thread per task for the
// blocking pool (those tasks wait on other applications and must not hold up the runtime).
// The threads are never joined; they end with the process.
class ThreadExecutor final : public Executor {
public:
    explicit ThreadExecutor(unsigned workers = 4);
    void spawn(std::function<void()> task) override;
    void spawn_blocking(std::function<void()> task) override;
    void spawn_serial(std::function<void()> task) override;

private:
    void work();
    void work_serially();
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    std::condition_variable serial_ready_;
    std::deque<std::function<void()>> serial_tasks_;
};

// A later start of the program handed over: its arguments and folder are ignored and the
// settings window opens (or comes to the front).
void on_second_instance(platform::Shell& shell, const platform::InstanceMessage& message);

// Wires the dispatcher as the shell's command handler, runs the loop with the setup at its
// start and answers the exit code. A failed setup writes its error and ends the process.
int run_program(SetupPlatform& platform, Dispatcher& dispatcher, const SetupSteps& steps,
                std::function<void(int code)> stop_process);

}  // namespace orvanta::main
