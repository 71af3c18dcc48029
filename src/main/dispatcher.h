#pragma once
// The one command dispatcher of the program. Pages call native code only through named
// commands: the shell hands over the name, the argument object and the label of the calling
// window (which the shell knows; a page cannot claim another window). The
// dispatcher finds the command, checks the sender where a command belongs to one window,
// decodes its shared states and then its arguments, runs it on the calling thread, as a task
// of the async runtime, or on the blocking pool, and answers exactly once: resolved with a
// JSON value, or rejected with a JSON string.
//
// Registering a command (see commands.cpp):
//
//   dispatcher.add("replace_selection",
//                  Runs::async_pool,
//                  uses<flow::Flow>(),
//                  args(arg<std::string>("text"), arg<std::optional<std::string>>("expected")),
//                  [](flow::Flow& flow, std::string text, std::optional<std::string> expected)
//                      -> util::Result<nlohmann::json> { ... });
//
// States come first, in the order declared (the application handle before `flow`, `flow`
// before `tokens`), then the page arguments in the order declared. A body returns
// Result::ok(value) (an empty answer is JSON null) or Result::fail("code").
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/dispatcher_args.h"
#include "main/shared_states.h"
#include "platform/shell.h"
#include "util/result.h"

namespace orvanta::main {

// Where a command's body runs.
enum class Runs {
    sync,        // on the thread that delivered the call (the main thread), answered at once
    async,       // as a task on the async runtime
    async_pool,  // a task on the async runtime that hands its body to the blocking pool
    serial,      // off the calling thread, one at a time in the order the calls arrived
};

// The window that alone may call a command, for the commands that act on what that window
// shows (the popup's write-back, the picker's insertion, the toolbar's buttons); nothing for
// commands that any of the program's windows may call.
std::optional<std::string_view> required_sender(std::string_view command);

// Calls arrive as the shell delivers them (platform::PageCall: the calling window's label,
// the command name and the parsed argument object) and are answered once through
// platform::PageAnswer, from any thread: a value resolves the page's promise, an error text
// rejects it.
using platform::PageAnswer;
using platform::PageCall;

// The async runtime and its blocking pool, provided by the shell; tests run tasks inline.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void spawn(std::function<void()> task) = 0;           // async runtime task
    virtual void spawn_blocking(std::function<void()> task) = 0;  // blocking pool
    // One worker that runs its tasks one after the other in the order given (the store's
    // commands: a slow write never holds the window up, and the changes keep their order).
    // Runs the task at once unless an executor has such a worker.
    virtual void spawn_serial(std::function<void()> task) { task(); }
};

// The states a command needs, by type: `uses<AppHandle, flow::Flow>()`.
template <class... S>
struct Uses {};
template <class... S>
constexpr Uses<S...> uses() {
    return {};
}

// The page arguments a command takes, in order.
template <class... P>
struct Args {
    std::tuple<Arg<P>...> list;
};
template <class... P>
constexpr Args<P...> args(Arg<P>... list) {
    return Args<P...>{std::tuple<Arg<P>...>{list...}};
}

// Rejection texts of the dispatcher itself (the pages rely only on the promise being rejected).
std::string not_found_text(std::string_view command);
std::string invalid_argument_text(std::string_view command, std::string_view argument,
                                  std::string_view reason);
std::string wrong_sender_text(std::string_view command, std::string_view window);

class Dispatcher {
public:
    Dispatcher(SharedStates& states, Executor& executor) : states_(states), executor_(executor) {}

    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Adds a command. Names are compared exactly (case and blanks count).
    template <class... S, class... P, class Body>
    void add(std::string name, Runs runs, Uses<S...>, Args<P...> params, Body body) {
        std::string command = name;
        Binder binder = [command, params, body = std::move(body)](
                            const SharedStates& states, const nlohmann::json& object,
                            std::string& rejection) -> std::optional<Thunk> {
            auto state_ptrs = find_states<S...>(states, command, rejection);
            if (!state_ptrs) return std::nullopt;
            auto values = decode_args(command, object, params, rejection);
            if (!values) return std::nullopt;
            return Thunk([body, state_ptrs = std::move(*state_ptrs),
                          values = std::move(*values)]() mutable -> util::Result<nlohmann::json> {
                return std::apply(
                    [&](auto&... state) {
                        return std::apply([&](auto&... value) { return body(*state..., std::move(value)...); },
                                          values);
                    },
                    state_ptrs);
            });
        };
        commands_.insert_or_assign(std::move(name), Entry{runs, std::move(binder)});
    }

    bool has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

    // Where a registered command runs; nothing for an unknown name.
    std::optional<Runs> runs_of(std::string_view name) const {
        auto it = commands_.find(name);
        if (it == commands_.end()) return std::nullopt;
        return it->second.runs;
    }

    // The registered names, in byte order.
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& [name, entry] : commands_) list.push_back(name);
        return list;
    }

    // Handles one call and answers it exactly once: at once for unknown names, refused
    // senders, bad arguments and sync commands; later for async commands. The shell wires it
    // as its command handler. The dispatcher must outlive every task it has started.
    void dispatch(PageCall call, PageAnswer answer) const;

private:
    using Thunk = std::function<util::Result<nlohmann::json>()>;
    using Binder = std::function<std::optional<Thunk>(const SharedStates&, const nlohmann::json&,
                                                      std::string& rejection)>;
    struct Entry {
        Runs runs;
        Binder bind;
    };

    template <class... S>
    static std::optional<std::tuple<std::shared_ptr<S>...>> find_states(const SharedStates& states,
                                                                        const std::string& command,
                                                                        std::string& rejection) {
        std::tuple<std::shared_ptr<S>...> found{states.find<S>()...};
        bool all = std::apply([](const auto&... p) { return (true && ... && (p != nullptr)); }, found);
        if (!all) {
            rejection = invalid_argument_text(command, "state", "state not registered");
            return std::nullopt;
        }
        return found;
    }

    template <class... P>
    static std::optional<std::tuple<P...>> decode_args(const std::string& command,
                                                       const nlohmann::json& object,
                                                       const Args<P...>& params,
                                                       std::string& rejection) {
        std::tuple<P...> values{};
        if (!decode_all(command, object, params, values, rejection, std::index_sequence_for<P...>{})) {
            return std::nullopt;
        }
        return values;
    }

    // Decoded left to right; the fold stops at the first failure.
    template <class... P, std::size_t... I>
    static bool decode_all(const std::string& command, const nlohmann::json& object, const Args<P...>& params,
                           std::tuple<P...>& values, std::string& rejection, std::index_sequence<I...>) {
        return (decode_one(command, object, std::get<I>(params.list).name, std::get<I>(values), rejection) && ...);
    }

    template <class T>
    static bool decode_one(const std::string& command, const nlohmann::json& object, std::string_view name,
                           T& value, std::string& rejection) {
        auto it = object.find(name);
        const nlohmann::json* member = it == object.end() ? nullptr : &*it;
        std::string reason;
        auto decoded = ArgDecoder<T>::decode(member, reason);
        if (!decoded) {
            rejection = invalid_argument_text(command, name, reason);
            return false;
        }
        value = std::move(*decoded);
        return true;
    }

    static void run_and_reply(const Thunk& thunk, const PageAnswer& answer);

    SharedStates& states_;
    Executor& executor_;
    std::map<std::string, Entry, std::less<>> commands_;
};

// The program's command table: every command that has its work built is registered here.
void register_commands(Dispatcher& dispatcher);

}  // namespace orvanta::main
