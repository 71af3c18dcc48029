// The lines between orvanta and its AT-SPI helper: facts and rectangles survive the trip,
// and whatever else arrives is refused instead of misread.
#include "platform/linux/atspi_protocol.h"

#include <gtest/gtest.h>

namespace orvanta::platform::linux_backend {
namespace {

namespace proto = atspi_protocol;
using nlohmann::json;

TEST(AtspiProtocol, FactsRoundTrip) {
    FocusedFacts f;
    f.control_type = control_type::document;
    f.value = ValueState::read_only;
    f.selection = std::vector<std::string>{"zwei\nZeilen", "", "中文 ✓"};
    const json line = json::parse(proto::facts_to_json(f).dump());
    const auto back = proto::facts_from_json(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->control_type, f.control_type);
    EXPECT_EQ(back->value, f.value);
    EXPECT_EQ(back->selection, f.selection);
    EXPECT_FALSE(back->password);

    FocusedFacts none;
    none.password = true;
    const auto p = proto::facts_from_json(proto::facts_to_json(none));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->password);
    EXPECT_FALSE(p->selection);
}

TEST(AtspiProtocol, BadShapesAreRefused) {
    EXPECT_FALSE(proto::facts_from_json(json::array()));
    EXPECT_EQ(proto::rect_from_json(proto::rect_to_json(Rect{-5, 6, 7, 8})), (Rect{-5, 6, 7, 8}));
    EXPECT_FALSE(proto::rect_from_json(json::array({1, 2, 3})));
    EXPECT_FALSE(proto::rect_from_json(json::array({1, 2, "3", 4})));
    EXPECT_FALSE(proto::rect_from_json(json::object()));
    // A value outside the known states reads as no value.
    EXPECT_EQ(proto::facts_from_json(json{{"value", 9}})->value, ValueState::absent);
}

}  // namespace
}  // namespace orvanta::platform::linux_backend
