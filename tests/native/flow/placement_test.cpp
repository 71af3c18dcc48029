#include "flow/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvanta::flow {
namespace {

const WorkArea screen_1x{0, 0, 1920, 1040, 1.0};
const WorkArea screen_125{0, 0, 2400, 1300, 1.25};
// A second monitor to the right, with its own top.
const WorkArea right_monitor{1920, 100, 1280, 900, 1.0};

TEST(PlacementConversions, RoundContentUpAndTruncateFixedSizes) {
    EXPECT_EQ(content_px(372, 1.25), 465);
    EXPECT_EQ(content_px(161, 1.25), 202);  // 201.25 rounds up
    EXPECT_EQ(fixed_px(10, 1.25), 12);      // 12.5 truncates
    EXPECT_EQ(fixed_px(18, 1.25), 22);
    EXPECT_EQ(fixed_px(410, 1.25), 512);
    EXPECT_EQ(content_px(std::nan(""), 1.0), 0);
    EXPECT_EQ(content_px(1e12, 1.0), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(fixed_px(-1e12, 1.0), std::numeric_limits<std::int32_t>::min());
}

TEST(PlacementConversions, ClampAlignsOversizeWindowsWithTheLowEdge) {
    EXPECT_EQ(clamp_into(-5, 0, 100, 20), 0);
    EXPECT_EQ(clamp_into(50, 0, 100, 20), 50);
    EXPECT_EQ(clamp_into(90, 0, 100, 20), 80);
    EXPECT_EQ(clamp_into(90, 0, 100, 300), 0);
}

TEST(ToolbarPlacement, AboveTheAnchorOrBelowWithoutRoom) {
    struct Case {
        const char* name;
        Point anchor;
        double w, h;
        WorkArea area;
        Rect expected;
    } cases[] = {
        {"above", {500, 400}, 200, 40, screen_1x, {400, 350, 200, 40}},
        {"exactly_room_above", {500, 50}, 200, 40, screen_1x, {400, 0, 200, 40}},
        {"below_near_top", {500, 49}, 200, 40, screen_1x, {400, 59, 200, 40}},
        {"clamped_left", {30, 400}, 200, 40, screen_1x, {0, 350, 200, 40}},
        {"clamped_right", {1900, 400}, 200, 40, screen_1x, {1720, 350, 200, 40}},
        {"scale_1_25", {1000, 600}, 200, 41, screen_125, {875, 536, 250, 52}},  // off 12
        {"scale_1_25_below", {1000, 40}, 200, 41, screen_125, {875, 52, 250, 52}},
        {"other_monitor_top", {2500, 130}, 200, 40, right_monitor, {2400, 140, 200, 40}},
        {"page_reports_1e9", {500, 400}, 1e9, 1e9, screen_1x, {0, 0, 1920, 1040}},
    };
    for (const auto& c : cases) EXPECT_EQ(place_toolbar(c.anchor, c.w, c.h, c.area), c.expected) << c.name;
}

TEST(PopupPlacement, BelowTheAnchorOrAboveWithoutRoom) {
    struct Case {
        const char* name;
        Point anchor;
        double w, h;
        WorkArea area;
        Rect expected;
    } cases[] = {
        {"below", {500, 400}, 372, 160, screen_1x, {460, 418, 372, 160}},
        {"exactly_fits_below", {500, 862}, 372, 160, screen_1x, {460, 880, 372, 160}},  // 862+18+160 = 1040
        {"one_past_goes_above", {500, 863}, 372, 160, screen_1x, {460, 685, 372, 160}},
        {"left_edge", {10, 400}, 372, 160, screen_1x, {0, 418, 372, 160}},
        {"right_edge", {1900, 400}, 372, 160, screen_1x, {1548, 418, 372, 160}},
        // A page's size is cut to the work area: no popup covers the desktop.
        {"taller_than_area", {500, 500}, 372, 2000, screen_1x, {460, 0, 372, 1040}},
        {"page_reports_1e9", {500, 500}, 1e9, 1e9, screen_1x, {0, 0, 1920, 1040}},
        {"scale_1_25", {1000, 400}, 372, 161, screen_125, {950, 422, 465, 202}},
    };
    for (const auto& c : cases) EXPECT_EQ(place_popup(c.anchor, c.w, c.h, c.area), c.expected) << c.name;
}

TEST(PopupResize, KeepsTheOriginAndPullsBackAtRightAndBottom) {
    struct Case {
        const char* name;
        Point origin;
        double w, h;
        WorkArea area;
        Rect expected;
    } cases[] = {
        {"grows_down_in_place", {300, 200}, 372, 400, screen_1x, {300, 200, 372, 400}},
        {"dragged_near_bottom", {300, 900}, 372, 300, screen_1x, {300, 740, 372, 300}},
        {"dragged_near_right", {1800, 200}, 372, 160, screen_1x, {1548, 200, 372, 160}},
        {"dragged_off_left_stays", {-50, 200}, 372, 160, screen_1x, {-50, 200, 372, 160}},
        {"taller_than_area", {300, 500}, 372, 5000, screen_1x, {300, 0, 372, 1040}},
        {"page_reports_1e9", {300, 500}, 1e9, 1e9, screen_1x, {0, 0, 1920, 1040}},
        {"page_reports_negative", {300, 500}, -50, -1e9, screen_1x, {300, 500, 0, 0}},
        {"other_monitor", {2000, 150}, 1e9, 1e9, right_monitor, {1920, 100, 1280, 900}},
        {"scale_1_25", {100, 100}, 372, 161, screen_125, {100, 100, 465, 202}},
    };
    for (const auto& c : cases) EXPECT_EQ(resize_popup(c.origin, c.w, c.h, c.area), c.expected) << c.name;
}

TEST(PhrasePickerPlacement, FixedSizeAboveTheCaret) {
    EXPECT_EQ(place_phrase_picker({960, 800}, screen_1x), (Rect{718, 378, 484, 410}));
    EXPECT_EQ(place_phrase_picker({960, 300}, screen_1x), (Rect{718, 312, 484, 410}));
    EXPECT_EQ(place_phrase_picker({960, 1000}, screen_125), (Rect{658, 473, 605, 512}));  // off 15
    EXPECT_EQ(place_phrase_picker({960, 200}, screen_125), (Rect{658, 215, 605, 512}));
    EXPECT_EQ(place_phrase_picker({960, 900}, WorkArea{0, 0, 400, 300, 1.0}), (Rect{0, 0, 484, 410}));
}

}  // namespace
}  // namespace orvanta::flow
