#include "main/dispatcher.h"

#include <exception>

namespace orvanta::main {

namespace {

// The argument object of a call. Empty text stands for no arguments at all.
std::optional<nlohmann::json> parse_args(const std::string& text) {
    if (text.empty()) return nlohmann::json::object();
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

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

void Dispatcher::run_and_reply(const Thunk& thunk, const Reply& reply) {
    // Nothing thrown inside a command may cross into the shell: it becomes a rejection.
    try {
        util::Result<nlohmann::json> result = thunk();
        if (result.value) {
            reply(Answer::resolve(std::move(*result.value)));
        } else {
            reply(Answer::reject(std::move(result.error)));
        }
    } catch (const std::exception& e) {
        reply(Answer::reject(e.what()));
    } catch (...) {
        reply(Answer::reject("command failed"));
    }
}

void Dispatcher::dispatch(Call call, Reply reply) const {
    auto it = commands_.find(call.name);
    if (it == commands_.end()) {
        reply(Answer::reject(not_found_text(call.name)));
        return;
    }
    const Entry& entry = it->second;
    if (auto sender = required_sender(call.name); sender && call.window != *sender) {
        reply(Answer::reject(wrong_sender_text(call.name, call.window)));
        return;
    }

    // Decodes the states and arguments and runs the body; on the calling thread for sync
    // commands, inside the task for async ones.
    auto bind_and_run = [this, bind = entry.bind, name = call.name, text = std::move(call.args)](
                            const Reply& answer, bool on_pool) {
        std::optional<nlohmann::json> object = parse_args(text);
        if (!object || !object->is_object()) {
            answer(Answer::reject(invalid_argument_text(name, "args", "expected a JSON object")));
            return;
        }
        std::string rejection;
        std::optional<Thunk> thunk = bind(states_, *object, rejection);
        if (!thunk) {
            answer(Answer::reject(std::move(rejection)));
            return;
        }
        if (on_pool) {
            executor_.spawn_blocking([thunk = std::move(*thunk), answer] { run_and_reply(thunk, answer); });
        } else {
            run_and_reply(*thunk, answer);
        }
    };

    switch (entry.runs) {
        case Runs::sync:
            bind_and_run(reply, false);
            return;
        case Runs::async:
        case Runs::async_pool: {
            bool on_pool = entry.runs == Runs::async_pool;
            executor_.spawn([bind_and_run = std::move(bind_and_run), reply = std::move(reply), on_pool] {
                bind_and_run(reply, on_pool);
            });
            return;
        }
    }
}

}  // namespace orvanta::main
