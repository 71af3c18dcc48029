#include "main/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>

namespace orvanta::main {

namespace {

using Answer = util::Result<nlohmann::json>;

Answer reject(std::string text) { return Answer::fail(std::move(text)); }

// The answer of an async call, shared by every copy of its task. Answers once; when the
// runtime drops the task before it has answered (it was cancelled, or the pool shut down),
// the page still gets a rejection instead of a promise that never settles.
class OnceAnswer {
public:
    explicit OnceAnswer(PageAnswer answer) : state_(std::make_shared<State>(std::move(answer))) {}

    void operator()(Answer result) const {
        if (!state_->answered.exchange(true)) state_->answer(std::move(result));
    }

private:
    struct State {
        explicit State(PageAnswer a) : answer(std::move(a)) {}
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State() {
            if (!answered.exchange(true) && answer) answer(reject("command task was cancelled"));
        }
        PageAnswer answer;
        std::atomic<bool> answered{false};
    };
    std::shared_ptr<State> state_;
};

}  // namespace

std::optional<std::string_view> required_sender(std::string_view command) {
    // Writing into another application or pressing a toolbar button on the user's behalf is
    // only ever asked for by the window that shows the text in question.
    static constexpr std::pair<std::string_view, std::string_view> rules[] = {
        {"replace_selection", "popup"}, {"replace_input", "popup"}, {"undo_replace", "popup"},
        {"phrase_insert", "phrases"},   {"toolbar_action", "toolbar"},
    };
    for (const auto& [name, window] : rules) {
        if (name == command) return window;
    }
    return std::nullopt;
}

std::string not_found_text(std::string_view command) {
    return "command " + std::string(command) + " not found";
}

std::string invalid_argument_text(std::string_view command, std::string_view argument,
                                  std::string_view reason) {
    return "invalid args `" + std::string(argument) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

std::string wrong_sender_text(std::string_view command, std::string_view window) {
    return "command " + std::string(command) + " not allowed from window " + std::string(window);
}

void Dispatcher::run_and_reply(const Thunk& thunk, const PageAnswer& answer) {
    // Nothing thrown inside a command may cross into the shell: it becomes a rejection.
    try {
        answer(thunk());
    } catch (const std::exception& e) {
        answer(reject(e.what()));
    } catch (...) {
        answer(reject("command failed"));
    }
}

void Dispatcher::dispatch(PageCall call, PageAnswer answer) const {
    auto it = commands_.find(call.command);
    if (it == commands_.end()) {
        answer(reject(not_found_text(call.command)));
        return;
    }
    const Entry& entry = it->second;
    if (auto sender = required_sender(call.command); sender && call.window != *sender) {
        answer(reject(wrong_sender_text(call.command, call.window)));
        return;
    }

    if (entry.runs == Runs::serial) {
        // Decoded here, so the queue keeps the order in which the calls arrived.
        if (!call.args.is_object()) {
            answer(reject(invalid_argument_text(call.command, "args", "expected a JSON object")));
            return;
        }
        std::string rejection;
        std::optional<Thunk> thunk = entry.bind(states_, call.args, rejection);
        if (!thunk) {
            answer(reject(std::move(rejection)));
            return;
        }
        PageAnswer once = OnceAnswer(std::move(answer));
        executor_.spawn_serial([thunk = std::move(*thunk), once = std::move(once)] { run_and_reply(thunk, once); });
        return;
    }

    // Decodes the states and arguments and runs the body: on the calling thread for sync
    // commands, inside the task for async ones.
    auto bind_and_run = [this, bind = entry.bind, name = std::move(call.command),
                         object = std::move(call.args)](const PageAnswer& reply, bool on_pool) {
        if (!object.is_object()) {
            reply(reject(invalid_argument_text(name, "args", "expected a JSON object")));
            return;
        }
        std::string rejection;
        std::optional<Thunk> thunk = bind(states_, object, rejection);
        if (!thunk) {
            reply(reject(std::move(rejection)));
            return;
        }
        if (on_pool) {
            executor_.spawn_blocking([thunk = std::move(*thunk), reply] { run_and_reply(thunk, reply); });
        } else {
            run_and_reply(*thunk, reply);
        }
    };

    switch (entry.runs) {
        case Runs::sync:
            bind_and_run(answer, false);
            return;
        case Runs::serial:
            return;  // queued above
        case Runs::async:
        case Runs::async_pool: {
            bool on_pool = entry.runs == Runs::async_pool;
            PageAnswer once = OnceAnswer(std::move(answer));
            executor_.spawn([bind_and_run = std::move(bind_and_run), once = std::move(once), on_pool] {
                bind_and_run(once, on_pool);
            });
            return;
        }
    }
}

}  // namespace orvanta::main
