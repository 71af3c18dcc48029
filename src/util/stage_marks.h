#pragma once
// Wall-clock stamps of the stages a selection and a button press pass through, recorded by
// the program itself so a benchmark can tell where the time goes. Only a testing build
// records them; in every other build `mark_stage` is an empty inline function.
//
// Each stage keeps the first stamp since the last `clear_stages`: the benchmark clears
// before it acts and reads afterwards. Recording takes no lock and allocates nothing, so the
// mouse hook may call it for every event.
#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace orvanta::util {

enum class Stage : std::uint8_t {
    press,            // a button press seen by the mouse hook
    release,          // a left release seen by the mouse hook
    selection_taken,  // the watcher took the selection message from the hook channel
    settled,          // the pause after a selection is over
    inspected,        // the foreground window was inspected
    captured,         // the selection was read from the accessibility layer
    toolbar_show,     // `toolbar:show` handed to the shell
    toolbar_layout,   // the toolbar page asked to be placed
    toolbar_placed,   // the toolbar window reached its place on the screen
    popup_placed,     // the popup window reached its place on the screen
    count_,
};

constexpr std::string_view stage_name(Stage s) {
    constexpr std::array<std::string_view, static_cast<std::size_t>(Stage::count_)> names{
        "press", "release", "selection_taken", "settled", "inspected", "captured", "toolbar_show", "toolbar_layout", "toolbar_placed", "popup_placed"};
    return names[static_cast<std::size_t>(s)];
}

#ifdef ORVANTA_TESTING
// Microseconds since the epoch, 0 when not recorded since the last clear.
std::int64_t stage_stamp(Stage s);
void mark_stage(Stage s);
void clear_stages();
#else
inline void mark_stage(Stage) {}
#endif

}  // namespace orvanta::util
