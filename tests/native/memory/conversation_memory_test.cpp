#include "memory/conversation_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta::memory {
namespace {

constexpr platform::WindowId chat_a{0xA};
constexpr platform::WindowId chat_b{0xB};

std::vector<std::string> texts(const ConversationMemory& m) {
    std::vector<std::string> out;
    for (const auto& e : m.entries()) out.push_back(e.text);
    return out;
}

TEST(ConversationMemoryRecord, TrimsCutsAndSkipsBlankTexts) {
    ConversationMemory m;
    EXPECT_EQ(m.record(chat_a, " \n\t Hello there \r\n", Side::customer, 1), 1u);
    EXPECT_EQ(m.entries().back().text, "Hello there");

    std::string long_text;
    for (int i = 0; i < 2500; ++i) long_text += "é";
    m.record(chat_a, long_text, Side::customer, 2);
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "é";
    EXPECT_EQ(m.entries().back().text, expected);

    EXPECT_EQ(m.record(chat_a, " \u3000\n ", Side::us, 3), 2u);  // blank: nothing stored
    EXPECT_EQ(m.entries().size(), 2u);
}

TEST(ConversationMemoryRecord, SameTextMovesToTheEndKeepingItsFirstSide) {
    ConversationMemory m;
    m.record(chat_a, "one", Side::customer, 10);
    m.record(chat_a, "two", Side::us, 20);
    m.advance_group(chat_a);
    EXPECT_EQ(m.record(chat_a, "one", Side::us, 30), 2u);
    ASSERT_EQ(texts(m), (std::vector<std::string>{"two", "one"}));
    EXPECT_EQ(m.entries().back(), (MemoryEntry{"one", 30, 1, Side::customer}));
}

TEST(ConversationMemoryRecord, KeepsTheNewestThirty) {
    ConversationMemory m;
    std::size_t count = 0;
    for (int i = 0; i < 31; ++i) count = m.record(chat_a, "message " + std::to_string(i), Side::customer, 5);
    EXPECT_EQ(count, 30u);
    EXPECT_EQ(m.entries().front().text, "message 1");
    EXPECT_EQ(m.entries().back().text, "message 30");
}

TEST(ConversationMemoryRecord, AnotherWindowStartsOver) {
    ConversationMemory m;
    m.record(chat_a, "first", Side::customer, 1);
    m.advance_group(chat_a);
    m.record(chat_a, "second", Side::customer, 2);
    ASSERT_EQ(m.group(), 1u);
    m.record(chat_b, "other chat", Side::us, 3);
    EXPECT_EQ(m.window(), chat_b);
    EXPECT_EQ(m.group(), 0u);
    EXPECT_EQ(m.entries(), (std::vector<MemoryEntry>{{"other chat", 3, 0, Side::us}}));
    // A blank text still switches the window.
    m.record(chat_a, "   ", Side::us, 4);
    EXPECT_EQ(m.window(), chat_a);
    EXPECT_TRUE(m.entries().empty());
}

TEST(ConversationMemoryPrune, KeepsNineHundredSecondsExactly) {
    ConversationMemory m;
    m.record(chat_a, "old", Side::customer, 100);
    m.record(chat_a, "older", Side::customer, 99);
    m.prune(1000);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"old"}));
    // A clock that reads earlier than an entry counts as no age at all.
    m.prune(50);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"old"}));
}

TEST(ConversationMemoryGroups, AdvanceOnlyAfterARecordingInTheCurrentGroup) {
    ConversationMemory m;
    m.advance_group(chat_a);  // empty, no window: nothing
    EXPECT_EQ(m.group(), 0u);
    m.record(chat_a, "hi", Side::customer, 1);
    m.advance_group(chat_b);  // not this memory's window
    EXPECT_EQ(m.group(), 0u);
    m.advance_group(chat_a);
    m.advance_group(chat_a);
    EXPECT_EQ(m.group(), 1u);
    m.record(chat_a, "again", Side::customer, 2);
    m.advance_group(chat_a);
    EXPECT_EQ(m.group(), 2u);
}

struct Message {
    std::string text;
    Side side;
    std::uint64_t time;
    bool new_group_before = false;
};

struct ContextCase {
    std::string name;
    std::vector<Message> messages;
    std::uint64_t now;
    std::vector<bool> checked;  // one per entry, oldest first
};

class ConversationMemoryContext : public testing::TestWithParam<ContextCase> {};

TEST_P(ConversationMemoryContext, PreSelectsTheCurrentExchange) {
    const auto& c = GetParam();
    ConversationMemory m;
    for (const auto& msg : c.messages) {
        if (msg.new_group_before) m.advance_group(chat_a);
        m.record(chat_a, msg.text, msg.side, msg.time);
    }
    const auto items = m.context(chat_a, c.now);
    ASSERT_EQ(items.size(), c.checked.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].checked, c.checked[i]) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConversationMemoryContext,
    testing::Values(
        ContextCase{"gap_of_299_joins",
                    {{"hello friend", Side::customer, 100}, {"how are you", Side::customer, 399, true}},
                    400,
                    {true, true}},
        ContextCase{"gap_of_300_splits",
                    {{"hello friend", Side::customer, 100}, {"how are you", Side::customer, 400, true}},
                    400,
                    {false, true}},
        ContextCase{"older_group_in_another_script",
                    {{"привет друг", Side::customer, 100}, {"hello friend", Side::customer, 110, true}},
                    120,
                    {false, true}},
        ContextCase{"older_group_of_our_own_messages_joins",
                    {{"привет", Side::us, 100}, {"12345", Side::customer, 101}, {"hello", Side::customer, 110, true}},
                    120,
                    {true, true, true}},
        ContextCase{"newer_group_without_script_stops_the_walk",
                    {{"hello friend", Side::customer, 100}, {"sure thing", Side::us, 110, true}},
                    120,
                    {false, true}},
        ContextCase{"other_script_inside_the_group_is_not_checked",
                    {{"hello", Side::customer, 100},
                     {"привет", Side::customer, 101},
                     {"пока", Side::us, 102},
                     {"42 !", Side::customer, 103},
                     {"bonjour", Side::customer, 104}},
                    110,
                    {true, false, true, true, true}},
        ContextCase{"three_groups_walk_until_the_gap",
                    {{"one", Side::customer, 0},
                     {"two", Side::customer, 500, true},
                     {"three", Side::customer, 600, true},
                     {"four", Side::customer, 700, true}},
                    700,
                    {false, true, true, true}},  // the 500 s gap splits "one" off
        ContextCase{"unknown_side_gives_the_group_its_script",
                    {{"привет", Side::unknown, 100}, {"hello", Side::unknown, 110, true}},
                    120,
                    {false, true}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(ConversationMemoryContextFacts, ItemsCarryAgeGroupAndSide) {
    ConversationMemory m;
    m.record(chat_a, "hola", Side::customer, 10);
    m.advance_group(chat_a);
    m.record(chat_a, "hi", Side::us, 40);
    const auto items = m.context(chat_a, 50);
    ASSERT_EQ(items.size(), 2u);
    // Group 1 holds only our own message, so it has no script and the walk stops there.
    EXPECT_EQ(items[0], (ContextItem{"hola", 40, 0, false, Side::customer}));
    EXPECT_EQ(items[1], (ContextItem{"hi", 10, 1, true, Side::us}));
    EXPECT_TRUE(m.context(chat_b, 50).empty());
    EXPECT_TRUE(m.context(chat_a, 10'000).empty());  // pruned away
    EXPECT_TRUE(m.entries().empty());
}

TEST(MemoryToJson, WritesTheFiveMembers) {
    const auto json = memory_to_json({{"hola", 40, 0, true, Side::customer}, {"ok", 0, 3, false, Side::unknown}});
    EXPECT_EQ(json, nlohmann::json::parse(R"([
        {"text":"hola","side":"customer","checked":true,"group":0,"ago":40},
        {"text":"ok","side":"unknown","checked":false,"group":3,"ago":0}])"));
    EXPECT_EQ(memory_to_json({}), nlohmann::json::array());
}

}  // namespace
}  // namespace orvanta::memory
