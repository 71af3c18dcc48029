// The registered command table driven as the pages drive it, over a Flow wired to fakes.
#include "main/dispatcher.h"

#include <gtest/gtest.h>

#include "flow/flow_fixture.h"

namespace orvanta::main {
namespace {

using nlohmann::json;

struct InlineExecutor : Executor {
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
};

class CommandsTest : public flow::testing_support::FlowFixture {
protected:
    CommandsTest() {
        states.put(flow);
        register_commands(dispatcher);
    }

    util::Result<json> call(std::string name, json args, std::string window = "popup") {
        std::optional<util::Result<json>> answer;
        dispatcher.dispatch(platform::PageCall{std::move(window), std::move(name), std::move(args)},
                            [&](util::Result<json> r) { answer = std::move(r); });
        EXPECT_TRUE(answer.has_value()) << "every call is answered";
        return answer.value_or(util::Result<json>::fail("no answer"));
    }

    SharedStates states;
    InlineExecutor executor;
    Dispatcher dispatcher{states, executor};
};

TEST_F(CommandsTest, CopyTextLeavesTheTextOnTheClipboard) {
    const auto answer = call("copy_text", {{"text", "Guten Tag"}});
    ASSERT_TRUE(answer) << answer.error;
    EXPECT_EQ(*answer.value, json(nullptr));
    EXPECT_EQ(clipboard.text(), std::optional<std::string>("Guten Tag"));
}

TEST_F(CommandsTest, CopyTextThatCouldNotBeWrittenIsRefused) {
    clipboard.set_always_busy(true);
    const auto answer = call("copy_text", {{"text", "Guten Tag"}});
    EXPECT_FALSE(answer);
    EXPECT_EQ(answer.error, "clipboard");
}

}  // namespace
}  // namespace orvanta::main
