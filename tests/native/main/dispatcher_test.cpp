#include "main/dispatcher.h"

#include <deque>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvanta::main {
namespace {

using nlohmann::json;
using util::Result;

// What the page sees: a resolved value, or a rejection carrying a JSON string.
struct Answer {
    bool resolved = false;
    json value;
};
Answer seen(const Result<json>& r) { return r ? Answer{true, *r.value} : Answer{false, json(r.error)}; }

// Queues tasks so a test can see which ran where and run them when it likes.
struct QueueExecutor : Executor {
    std::deque<std::function<void()>> tasks;
    std::deque<std::function<void()>> pool;
    std::deque<std::function<void()>> serial;
    void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void spawn_blocking(std::function<void()> task) override { pool.push_back(std::move(task)); }
    void spawn_serial(std::function<void()> task) override { serial.push_back(std::move(task)); }
    void drain() {
        while (!tasks.empty() || !pool.empty() || !serial.empty()) {
            auto& q = !tasks.empty() ? tasks : !pool.empty() ? pool : serial;
            auto task = std::move(q.front());
            q.pop_front();
            task();
        }
    }
};

struct FlowState {
    int calls = 0;
};

struct Fixture : ::testing::Test {
    SharedStates states;
    QueueExecutor executor;
    Dispatcher dispatcher{states, executor};
    std::vector<Answer> answers;
    PageAnswer record = [this](Result<json> r) { answers.push_back(seen(r)); };

    void SetUp() override { states.put(std::make_shared<FlowState>()); }

    Answer call(std::string name, std::string args, std::string window = "popup") {
        answers.clear();
        json object = args.empty() ? json::object() : json::parse(args, nullptr, false);
        dispatcher.dispatch(PageCall{std::move(window), std::move(name), std::move(object)}, record);
        executor.drain();
        EXPECT_EQ(answers.size(), 1u) << "every call is answered exactly once";
        return answers.empty() ? Answer{} : answers.front();
    }
};

// Each registration echoes what it decoded, so the table below reads decoded values back.
void register_probe_commands(Dispatcher& d) {
    d.add("text", Runs::sync, uses<>(), args(arg<std::string>("text")),
          [](std::string t) { return Result<json>::ok(t); });
    d.add("optional_text", Runs::sync, uses<>(), args(arg<std::optional<std::string>>("page")),
          [](std::optional<std::string> p) { return Result<json>::ok(p ? json(*p) : json("<none>")); });
    d.add("switch", Runs::sync, uses<>(), args(arg<bool>("on")), [](bool on) { return Result<json>::ok(on); });
    d.add("layout", Runs::sync, uses<>(), args(arg<double>("w"), arg<double>("h")),
          [](double w, double h) { return Result<json>::ok(json::array({w, h})); });
    d.add("expires", Runs::sync, uses<>(), args(arg<WholeSeconds>("expiresIn")),
          [](WholeSeconds s) { return Result<json>::ok(s); });
    d.add("defaults", Runs::sync, uses<>(), args(arg<json>("defaults")),
          [](json v) { return Result<json>::ok(json{{"got", v}}); });
    d.add("patch", Runs::sync, uses<>(), args(arg<json::object_t>("patch")),
          [](json::object_t o) { return Result<json>::ok(json(o)); });
    d.add("keys", Runs::sync, uses<>(), args(arg<std::vector<std::string>>("keys")),
          [](std::vector<std::string> k) { return Result<json>::ok(json(k)); });
    d.add("labels", Runs::sync, uses<>(), args(arg<TrayLabels>("labels")), [](TrayLabels l) {
        return Result<json>::ok(json::array({l.toggle, l.settings, l.quit, l.tooltip}));
    });
}

struct DecodeCase {
    const char* command;
    const char* args;
    std::optional<json> answer;   // resolved value, or nothing when rejected
    const char* reason_contains;  // part of the rejection text
};

TEST_F(Fixture, DecodesArgumentsByTheirTypes) {
    register_probe_commands(dispatcher);
    const DecodeCase cases[] = {
        {"text", R"({"text":"  keep blanks "})", json("  keep blanks "), ""},
        {"text", R"({"text":""})", json(""), ""},
        {"text", R"({})", std::nullopt, "missing required key"},
        {"text", R"({"text":null})", std::nullopt, "invalid type: null"},
        {"text", R"({"text":5})", std::nullopt, "expected a string"},
        {"optional_text", R"({})", json("<none>"), ""},
        {"optional_text", R"({"page":null})", json("<none>"), ""},
        {"optional_text", R"({"page":"company"})", json("company"), ""},
        {"optional_text", R"({"page":3})", std::nullopt, "invalid type: integer"},
        {"switch", R"({"on":true})", json(true), ""},
        {"switch", R"({"on":1})", std::nullopt, "expected a boolean"},
        {"layout", R"({"w":120.5,"h":40})", json::array({120.5, 40.0}), ""},
        {"layout", R"({"w":-3,"h":1e2})", json::array({-3.0, 100.0}), ""},
        {"layout", R"({"w":"120","h":40})", std::nullopt, "`w`"},
        {"layout", R"({"w":120})", std::nullopt, "`h`"},
        {"expires", R"({"expiresIn":0})", json(0), ""},
        {"expires", R"({"expiresIn":18446744073709551615})", json(18446744073709551615ull), ""},
        {"expires", R"({"expiresIn":-1})", std::nullopt, "negative integer"},
        {"expires", R"({"expiresIn":1.5})", std::nullopt, "floating point"},
        {"expires", R"({"expiresIn":18446744073709551616})", std::nullopt, "floating point"},
        {"defaults", R"({"defaults":null})", json{{"got", nullptr}}, ""},
        {"defaults", R"({"defaults":{"a":1}})", json{{"got", {{"a", 1}}}}, ""},
        {"defaults", R"({})", std::nullopt, "missing required key"},
        {"patch", R"({"patch":{"b":1,"a":2}})", json{{"a", 2}, {"b", 1}}, ""},
        {"patch", R"({"patch":[1]})", std::nullopt, "expected an object"},
        {"patch", R"({"patch":null})", std::nullopt, "invalid type: null"},
        {"keys", R"({"keys":["a","b"]})", json::array({"a", "b"}), ""},
        {"keys", R"({"keys":[]})", json::array(), ""},
        {"keys", R"({"keys":["a",1]})", std::nullopt, "in the array"},
        {"keys", R"({"keys":"a"})", std::nullopt, "expected an array"},
        {"labels", R"({"labels":{"toggle":"T","settings":"S","quit":"Q","tooltip":"O","x":1}})",
         json::array({"T", "S", "Q", "O"}), ""},
        {"labels", R"({"labels":{"toggle":"T","settings":"S","quit":"Q"}})", std::nullopt, "`tooltip`"},
        {"text", R"([1,2])", std::nullopt, "expected a JSON object"},
        {"text", R"({"text":)", std::nullopt, "expected a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        Answer a = call(c.command, c.args);
        if (c.answer) {
            ASSERT_TRUE(a.resolved) << a.value.dump();
            EXPECT_EQ(a.value, *c.answer);
        } else {
            ASSERT_FALSE(a.resolved) << a.value.dump();
            ASSERT_TRUE(a.value.is_string());
            EXPECT_NE(a.value.get<std::string>().find(c.reason_contains), std::string::npos) << a.value;
            EXPECT_NE(a.value.get<std::string>().find(c.command), std::string::npos) << "names the command";
        }
    }
}

TEST_F(Fixture, FirstBadArgumentStopsTheCallBeforeTheBodyRuns) {
    int ran = 0;
    dispatcher.add("two", Runs::sync, uses<FlowState>(), args(arg<std::string>("a"), arg<std::string>("b")),
                   [&](FlowState&, std::string, std::string) {
                       ++ran;
                       return Result<json>::ok(nullptr);
                   });
    Answer a = call("two", R"({"a":1,"b":2})");
    EXPECT_FALSE(a.resolved);
    EXPECT_NE(a.value.get<std::string>().find("`a`"), std::string::npos) << a.value;
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(call("two", R"({"a":"x","b":"y","flow":"page value ignored"})").resolved);
    EXPECT_EQ(ran, 1);
}

TEST_F(Fixture, NamesMatchExactly) {
    dispatcher.add("popup_close", Runs::sync, uses<FlowState>(), args(), [](FlowState& f) {
        ++f.calls;
        return Result<json>::ok(nullptr);
    });
    for (const char* name : {"Popup_close", "popup_close ", "popup_clos", ""}) {
        Answer a = call(name, "{}");
        EXPECT_FALSE(a.resolved);
        EXPECT_EQ(a.value, json(not_found_text(name)));
    }
    Answer ok = call("popup_close", "");
    EXPECT_TRUE(ok.resolved);
    EXPECT_EQ(ok.value, json(nullptr));
    EXPECT_EQ(states.find<FlowState>()->calls, 1);
}

TEST_F(Fixture, StatesComeFromTheRegistryNeverFromThePage) {
    struct Tokens {};
    dispatcher.add("needs_tokens", Runs::sync, uses<FlowState, Tokens>(), args(),
                   [](FlowState&, Tokens&) { return Result<json>::ok(true); });
    Answer a = call("needs_tokens", R"({"tokens":{}})");
    EXPECT_FALSE(a.resolved);
    EXPECT_NE(a.value.get<std::string>().find("state not registered"), std::string::npos);
    states.put(std::make_shared<Tokens>());
    EXPECT_TRUE(call("needs_tokens", "{}").resolved);
}

TEST_F(Fixture, CommandErrorsAndThrowsBecomeRejections) {
    dispatcher.add("fails", Runs::sync, uses<>(), args(), [] { return Result<json>::fail("window"); });
    dispatcher.add("throws", Runs::async_pool, uses<>(), args(),
                   []() -> Result<json> { throw std::runtime_error("task failed"); });
    Answer fails = call("fails", "{}");
    EXPECT_FALSE(fails.resolved);
    EXPECT_EQ(fails.value, json("window"));
    Answer throws = call("throws", "{}");
    EXPECT_FALSE(throws.resolved);
    EXPECT_EQ(throws.value, json("task failed"));
}

TEST_F(Fixture, RunsEachKindWhereItBelongs) {
    std::vector<std::string> log;
    auto body = [&](const char* what) {
        return [&log, what] {
            log.push_back(what);
            return Result<json>::ok(nullptr);
        };
    };
    dispatcher.add("sync_cmd", Runs::sync, uses<>(), args(), body("sync"));
    dispatcher.add("async_cmd", Runs::async, uses<>(), args(), body("async"));
    dispatcher.add("pool_cmd", Runs::async_pool, uses<>(), args(), body("pool"));

    dispatcher.dispatch(PageCall{"settings", "sync_cmd", json::object()}, record);
    EXPECT_EQ(answers.size(), 1u) << "a sync command answers before dispatch returns";
    EXPECT_TRUE(executor.tasks.empty());

    dispatcher.dispatch(PageCall{"settings", "async_cmd", json::object()}, record);
    EXPECT_EQ(answers.size(), 1u);
    ASSERT_EQ(executor.tasks.size(), 1u);
    executor.tasks.front()();
    executor.tasks.pop_front();
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_TRUE(executor.pool.empty());

    dispatcher.dispatch(PageCall{"settings", "pool_cmd", json::object()}, record);
    ASSERT_EQ(executor.tasks.size(), 1u);
    executor.tasks.front()();
    executor.tasks.pop_front();
    EXPECT_EQ(answers.size(), 2u) << "the task hands the body to the pool";
    ASSERT_EQ(executor.pool.size(), 1u);
    executor.pool.front()();
    executor.pool.pop_front();
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"sync", "async", "pool"}));
}

TEST_F(Fixture, SerialCommandsKeepTheOrderOfTheCallsAndRefuseBadArgumentsAtOnce) {
    std::vector<std::string> log;
    dispatcher.add("serial_cmd", Runs::serial, uses<FlowState>(), args(arg<std::string>("text")),
                   [&log](FlowState&, std::string text) {
                       log.push_back(text);
                       return Result<json>::ok(text);
                   });
    for (const char* text : {"first", "second", "third"})
        dispatcher.dispatch(PageCall{"settings", "serial_cmd", json{{"text", text}}}, record);
    dispatcher.dispatch(PageCall{"settings", "serial_cmd", json{{"text", 5}}}, record);
    ASSERT_EQ(answers.size(), 1u) << "a bad argument is refused before anything is queued";
    EXPECT_FALSE(answers[0].resolved);
    EXPECT_TRUE(log.empty()) << "nothing runs on the calling thread";
    ASSERT_EQ(executor.serial.size(), 3u);
    EXPECT_TRUE(executor.tasks.empty() && executor.pool.empty());
    executor.drain();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[3].value, "third");
}

TEST_F(Fixture, AsyncCommandsDecodeInsideTheTask) {
    dispatcher.add("async_text", Runs::async, uses<>(), args(arg<std::string>("text")),
                   [](std::string) { return Result<json>::ok(nullptr); });
    dispatcher.dispatch(PageCall{"popup", "async_text", json::object()}, record);
    EXPECT_TRUE(answers.empty()) << "nothing is answered before the task runs";
    executor.drain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].resolved);
}

TEST_F(Fixture, WindowBoundCommandsRefuseOtherSenders) {
    struct Case {
        const char* command;
        const char* owner;
    };
    const Case cases[] = {
        {"replace_selection", "popup"}, {"replace_input", "popup"}, {"undo_replace", "popup"},
        {"phrase_insert", "phrases"},   {"toolbar_action", "toolbar"},
    };
    int ran = 0;
    for (const auto& c : cases) {
        dispatcher.add(c.command, Runs::async_pool, uses<FlowState>(), args(), [&](FlowState&) {
            ++ran;
            return Result<json>::ok(nullptr);
        });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        for (const char* window : {"toolbar", "popup", "phrases", "settings", ""}) {
            int before = ran;
            Answer a = call(c.command, "{}", window);
            if (std::string(window) == c.owner) {
                EXPECT_TRUE(a.resolved);
                EXPECT_EQ(ran, before + 1);
            } else {
                EXPECT_FALSE(a.resolved) << window;
                EXPECT_EQ(a.value, json(wrong_sender_text(c.command, window)));
                EXPECT_EQ(ran, before) << "a refused call does nothing";
            }
        }
    }
    EXPECT_FALSE(required_sender("copy_text"));
    EXPECT_FALSE(required_sender("store_set"));
}

TEST(SaturatingAdd, NeverWraps) {
    EXPECT_EQ(saturating_add(10, 5), 15u);
    EXPECT_EQ(saturating_add(10, 18446744073709551615ull), 18446744073709551615ull);
    EXPECT_EQ(saturating_add(18446744073709551615ull, 1), 18446744073709551615ull);
}

}  // namespace
}  // namespace orvanta::main

namespace orvanta::main {
namespace {

// Runs nothing: every task is dropped, as a runtime that shuts down does.
struct DroppingExecutor : Executor {
    void spawn(std::function<void()>) override {}
    void spawn_blocking(std::function<void()>) override {}
};

TEST(Dispatcher, DroppedTaskStillAnswersOnce) {
    SharedStates states;
    DroppingExecutor executor;
    Dispatcher dispatcher(states, executor);
    dispatcher.add("async_cmd", Runs::async, uses<>(), args(), [] { return util::Result<nlohmann::json>::ok(1); });
    std::vector<std::string> errors;
    dispatcher.dispatch(PageCall{"settings", "async_cmd", nlohmann::json::object()},
                        [&](util::Result<nlohmann::json> r) { errors.push_back(r.error); });
    EXPECT_EQ(errors, (std::vector<std::string>{"command task was cancelled"}));
}

// The program's table: each command runs where it must and sits under its exact name.
TEST(CommandTable, RegisteredCommandsRunWhereTheyBelong) {
    const std::map<std::string, Runs> kinds = {
        {"store_get", Runs::serial},        {"store_set", Runs::serial},
        {"store_remove", Runs::serial},     {"window_ready", Runs::sync},
        {"toolbar_layout", Runs::sync},     {"popup_layout", Runs::sync},
        {"popup_close", Runs::sync},        {"popup_interactive", Runs::sync},
        {"phrase_cancel", Runs::sync},      {"toolbar_action", Runs::async_pool},
        {"replace_selection", Runs::async_pool}, {"replace_input", Runs::async_pool},
        {"undo_replace", Runs::async_pool}, {"phrase_insert", Runs::async_pool},
        {"copy_text", Runs::sync},          {"hotkey_status", Runs::sync},
        {"hotkey_try", Runs::sync},         {"hotkeys_suspend", Runs::sync},
        {"remember_lang", Runs::sync},      {"account_access", Runs::async},
        {"account_set_access", Runs::async}, {"open_settings_window", Runs::async},
        {"set_tray_labels", Runs::sync},    {"app_info", Runs::sync},
        {"notify", Runs::sync},             {"autostart_status", Runs::sync},
        {"save_download", Runs::async_pool}, {"open_site", Runs::sync},
    };
    SharedStates states;
    DroppingExecutor executor;
    Dispatcher dispatcher(states, executor);
    register_commands(dispatcher);
    for (const auto& name : dispatcher.names()) {
        auto kind = kinds.find(name);
        ASSERT_NE(kind, kinds.end()) << name << " is not a command of the program";
        EXPECT_EQ(dispatcher.runs_of(name), kind->second) << name;
    }
}

}  // namespace
}  // namespace orvanta::main
