#include "main/start.h"

#include <cstdio>
#include <cstdlib>

#include "main/settings_window.h"

namespace orvanta::main {

void stop_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

std::string startup_failure_line(const std::string& error) { return "Orvanta 启动失败: " + error + "\n"; }

void stop_start(const ErrorWriter& write_error, const std::string& error) {
    write_error(startup_failure_line(error));
    stop_process(1);
}

ThreadExecutor::ThreadExecutor(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) std::thread([this] { work(); }).detach();
    std::thread([this] { work_serially(); }).detach();
}

void ThreadExecutor::spawn_serial(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        serial_tasks_.push_back(std::move(task));
    }
    serial_ready_.notify_one();
}

void ThreadExecutor::work_serially() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            serial_ready_.wait(lock, [this] { return !serial_tasks_.empty(); });
            task = std::move(serial_tasks_.front());
            serial_tasks_.pop_front();
        }
        task();
    }
}

void ThreadExecutor::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void ThreadExecutor::spawn_blocking(std::function<void()> task) { std::thread(std::move(task)).detach(); }

void ThreadExecutor::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !tasks_.empty(); });
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void on_second_instance(platform::Shell& shell, const platform::InstanceMessage& message) {
    (void)message;  // the later start's arguments and folder carry nothing the program uses
    show_settings_window(shell, std::nullopt);
}

void SecondStartRelay::received(platform::InstanceMessage message) {
    platform::Shell* shell = nullptr;
    {
        std::lock_guard lock(mutex_);
        shell = shell_;
        if (!shell) {
            waiting_.push_back(std::move(message));
            return;
        }
    }
    deliver(*shell, std::move(message));
}

void SecondStartRelay::attach(platform::Shell& shell) {
    std::vector<platform::InstanceMessage> waiting;
    {
        std::lock_guard lock(mutex_);
        shell_ = &shell;
        waiting.swap(waiting_);
    }
    for (auto& message : waiting) deliver(shell, std::move(message));
}

void SecondStartRelay::deliver(platform::Shell& shell, platform::InstanceMessage message) {
    shell.post([&shell, message = std::move(message)] { on_second_instance(shell, message); });
}

int run_program(SetupPlatform& platform, Dispatcher& dispatcher, const SetupSteps& steps,
                const ErrorWriter& write_error, std::function<void(int code)> stop_process) {
    platform.shell.set_command_handler(
        [&dispatcher](platform::PageCall call, platform::PageAnswer answer) {
            dispatcher.dispatch(std::move(call), std::move(answer));
        });
    std::shared_ptr<SetupContext> running;
    return platform.shell.run([&] {
        auto result = setup(platform, steps);
        if (!result) {
            write_error(result.error + "\n");
            stop_process(1);
            return;
        }
        running = *result.value;
    });
}

}  // namespace orvanta::main
