#include "flow/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta::flow {
namespace {

std::int32_t saturate(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// Sums and differences of placement values in 64 bits, saturated back into i32, so huge
// sizes reported by a page cannot wrap a rectangle around the screen.
std::int32_t narrow(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t content_px(double css, double scale) { return saturate(std::ceil(css * scale)); }

std::int32_t fit_content(double css, double scale, std::int32_t extent) {
    const std::int32_t px = std::max(content_px(css, scale), 0);
    // A work area that could not be read (all zeros) bounds nothing.
    return extent > 0 ? std::min(px, extent) : px;
}

std::int32_t fixed_px(double css, double scale) { return saturate(std::trunc(css * scale)); }

std::int32_t clamp_into(std::int32_t v, std::int32_t low, std::int32_t extent, std::int32_t size) {
    if (v < low) return low;
    const std::int64_t high = std::max<std::int64_t>(low, std::int64_t{low} + extent - size);
    return narrow(std::min<std::int64_t>(v, high));
}

namespace {

// Centred on the anchor, `off` above it, or below it when there is no room above; then
// clamped into the work area. The toolbar and the phrase picker open this way.
Rect centred_above_or_below(Point anchor, std::int32_t W, std::int32_t H, std::int32_t off, const WorkArea& area) {
    const auto x = clamp_into(narrow(std::int64_t{anchor.x} - W / 2), area.left, area.width, W);
    auto y = narrow(std::int64_t{anchor.y} - H - off);
    if (y < area.top) y = narrow(std::int64_t{anchor.y} + off);
    y = clamp_into(y, area.top, area.height, H);
    return Rect{x, y, W, H};
}

}  // namespace

Rect place_toolbar(Point anchor, double w, double h, const WorkArea& area) {
    return centred_above_or_below(anchor, fit_content(w, area.scale, area.width), fit_content(h, area.scale, area.height),
                                  fixed_px(TOOLBAR_GAP, area.scale), area);
}

Rect place_popup(Point anchor, double w, double h, const WorkArea& area) {
    const auto W = fit_content(w, area.scale, area.width);
    const auto H = fit_content(h, area.scale, area.height);
    const auto left =
        clamp_into(narrow(std::int64_t{anchor.x} - fixed_px(POPUP_LEFT_SHIFT, area.scale)), area.left, area.width, W);
    const auto off = fixed_px(POPUP_GAP, area.scale);
    const bool fits_below = std::int64_t{anchor.y} + off + H <= std::int64_t{area.top} + area.height;
    auto top = fits_below ? narrow(std::int64_t{anchor.y} + off) : narrow(std::int64_t{anchor.y} - H - off);
    top = clamp_into(top, area.top, area.height, H);
    return Rect{left, top, W, H};
}

Rect resize_popup(Point origin, double w, double h, const WorkArea& area) {
    const auto W = fit_content(w, area.scale, area.width);
    const auto H = fit_content(h, area.scale, area.height);
    std::int32_t x = origin.x;
    std::int32_t y = origin.y;
    const std::int64_t bottom = std::int64_t{area.top} + area.height;
    const std::int64_t right = std::int64_t{area.left} + area.width;
    if (std::int64_t{y} + H > bottom) y = narrow(std::max<std::int64_t>(area.top, bottom - H));
    if (std::int64_t{x} + W > right) x = narrow(std::max<std::int64_t>(area.left, right - W));
    return Rect{x, y, W, H};
}

Rect place_phrase_picker(Point anchor, const WorkArea& area) {
    return centred_above_or_below(anchor, fixed_px(PICKER_WIDTH, area.scale), fixed_px(PICKER_HEIGHT, area.scale),
                                  fixed_px(PICKER_GAP, area.scale), area);
}

}  // namespace orvanta::flow
