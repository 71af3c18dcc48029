#pragma once
// Start-up glue shared by every backend: the async runtime with its blocking pool, the
// answer to a second start, and the setup run inside the shell's loop with its failure
// rule (the error on the standard error stream, then the process ends at once).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "main/dispatcher.h"
#include "main/setup.h"
#include "platform/shell.h"
#include "platform/single_instance.h"

namespace orvanta::main {

// Ends the process at once with `code`, after flushing the standard streams. The program's
// threads run on, so no static destructor may run under them.
[[noreturn]] void stop_process(int code);

// The line a failed start writes on the standard error stream before it stops with code 1.
std::string startup_failure_line(const std::string& error);

// Writes one text to the standard error stream, as the backend does it.
using ErrorWriter = std::function<void(const std::string& text)>;

// Writes the start failure line for `error` and stops the process with code 1.
[[noreturn]] void stop_start(const ErrorWriter& write_error, const std::string& error);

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

// Carries a later start's hand-over to on_second_instance. The single-instance guard is
// acquired before the window shell exists, so a hand-over that arrives first is kept and
// delivered once the shell is attached; every hand-over runs through the shell's queue on
// the main thread. Callable from any thread.
class SecondStartRelay {
public:
    void received(platform::InstanceMessage message);
    // Once, when the shell exists; `shell` must outlive the relay's use of it.
    void attach(platform::Shell& shell);

private:
    void deliver(platform::Shell& shell, platform::InstanceMessage message);
    std::mutex mutex_;
    platform::Shell* shell_ = nullptr;
    std::vector<platform::InstanceMessage> waiting_;
};

// Wires the dispatcher as the shell's command handler, runs the loop with the setup at its
// start and answers the exit code. A failed setup writes its error with `write_error` and
// ends the process through `stop_process` (with 1).
int run_program(SetupPlatform& platform, Dispatcher& dispatcher, const SetupSteps& steps,
                const ErrorWriter& write_error, std::function<void(int code)> stop_process);

}  // namespace orvanta::main
