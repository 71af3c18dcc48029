#pragma once
// The accessibility layer (UI Automation on Windows, AT-SPI on Linux) as the capture logic
// sees it: facts about the focused element of the foreground application, and its text
// selection as a range that the replacement can widen, read and select.
//
// Each thread that asks may get its own client; a backend may also serve every thread from
// one worker of its own. Every call answers within the backend's deadline (about a second)
// and never fails outward: what could not be read is absent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::platform {

// Control types in the numbering of UI Automation, which the debug log prints. A backend
// with its own roles maps them onto these.
namespace control_type {
inline constexpr std::int32_t unknown = 0;
inline constexpr std::int32_t edit = 50004;
inline constexpr std::int32_t document = 50030;
inline constexpr std::int32_t text = 50020;
}  // namespace control_type

// The element's value: whether it offers one, and whether it is read-only.
enum class ValueState {
    absent,     // no value at all (or the question failed)
    writable,   // a value that the user can change
    read_only,  // a value that is read-only, or whose read-only state could not be read
};

// The longest text read from one selected range, in UTF-16 code units.
inline constexpr std::size_t max_range_text_units = 20000;

// What the accessibility layer says about the focused element. Fields are filled in the
// order a caller would ask; a backend may stop early once `password` is true.
struct FocusedFacts {
    // The element reports itself as a password field.
    bool password = false;
    std::int32_t control_type = control_type::unknown;
    ValueState value = ValueState::absent;
    // The texts of the selected ranges in order, each cut to max_range_text_units; absent
    // when the element offers no text selection. A caret without a selection is one empty
    // range.
    std::optional<std::vector<std::string>> selection;
};

// One range of the focused element's selection (a caret is a range whose ends meet).
class TextRange {
public:
    virtual ~TextRange() = default;
    // Start and end are the same position; absent when it cannot be told.
    virtual std::optional<bool> is_caret() = 0;
    // Moves the start back by `characters` Unicode scalar values (as far as the text allows).
    virtual bool move_start_back(std::size_t characters) = 0;
    // The whole text of the range; absent when it cannot be read.
    virtual std::optional<std::string> text() = 0;
    // Makes this range the element's selection.
    virtual bool select() = 0;
};

// The focused element's text selection, for the check before a replacement.
struct FocusedSelection {
    bool password = false;
    std::size_t range_count = 0;
    std::unique_ptr<TextRange> first;  // null when there is no range or it cannot be had
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // The calling thread can talk to the accessibility layer at all.
    virtual bool has_client() = 0;
    // Facts of the focused element; absent without a client or without a focused element.
    virtual std::optional<FocusedFacts> focused_facts() = 0;
    // The focused element's selection; absent without a client, without a focused element,
    // or when the element offers no text selection.
    virtual std::optional<FocusedSelection> focused_selection() = 0;
    // The focused element of the foreground application is a password field, as this layer
    // knows one: AT-SPI's role "password text"; UI Automation's IsPassword. False without a
    // client, without a focused element, or when the layer does not answer in time. Every
    // copy, paste and replacement asks this before it touches the clipboard, so it reads
    // no text and no selection.
    virtual bool focused_is_password() = 0;
};

}  // namespace orvanta::platform
