#pragma once
// Where the floating windows go, in physical pixels. Pages report sizes in CSS pixels of
// their window; they are multiplied by the scale of the monitor at the anchor: content
// sizes rounded up (and cut to the work area), fixed sizes and offsets truncated. Every
// placement is clamped into the monitor's work area.
#include <cstdint>

#include "flow/window_info.h"

namespace orvanta::flow {

// ceil(css × scale), saturated at the i32 limits; NaN gives 0.
std::int32_t content_px(double css, double scale);
// A page-reported content size in physical pixels, never negative and never larger than the
// work area's extent (when it is known), so no page can cover the desktop with a window.
std::int32_t fit_content(double css, double scale, std::int32_t extent);
// trunc(css × scale), saturated at the i32 limits; NaN gives 0.
std::int32_t fixed_px(double css, double scale);
// low when v < low, else min(v, max(low, low + extent − size)).
std::int32_t clamp_into(std::int32_t v, std::int32_t low, std::int32_t extent, std::int32_t size);

// Fixed sizes and offsets, in CSS pixels.
inline constexpr double TOOLBAR_GAP = 10;
inline constexpr double POPUP_LEFT_SHIFT = 40;
inline constexpr double POPUP_GAP = 18;
inline constexpr double PICKER_WIDTH = 484;
inline constexpr double PICKER_HEIGHT = 410;
inline constexpr double PICKER_GAP = 12;

// The toolbar of CSS size (w, h), centred on the anchor and above it, or below it when
// there is no room above.
Rect place_toolbar(Point anchor, double w, double h, const WorkArea& area);

// The popup of the content size, from 40 px left of the anchor and below it, or above it
// when it does not fit below.
Rect place_popup(Point anchor, double w, double h, const WorkArea& area);

// A shown popup at `origin` given a new content size: it keeps its origin and is only
// pulled back where it would leave the work area at the right or the bottom.
Rect resize_popup(Point origin, double w, double h, const WorkArea& area);

// The phrase picker, centred on the anchor and above it, or below it without room above.
Rect place_phrase_picker(Point anchor, const WorkArea& area);

}  // namespace orvanta::flow
