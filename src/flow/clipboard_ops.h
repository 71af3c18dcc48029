#pragma once
// The clipboard sequences: copying the selection or the whole input box of the foreground
// application with Ctrl+C (after Ctrl+A for the box), pasting text with Ctrl+V, and single
// Ctrl chords. Every copy or paste made on the program's own behalf saves the user's
// clipboard first and puts it back afterwards; what the program puts there for a paste,
// like every restored clipboard, is marked private.
//
// One lock spans each whole sequence (snapshot, keys, restore), so two sequences never put
// back each other's contents. The user's own copies (copy_text, the toolbar's copy) take
// the same lock, so a paste's restore never puts the old clipboard back over them. A
// password field (by the platform's own notion) is refused before anything touches the
// clipboard. The routines block; time goes through util::Clock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "util/clock.h"

namespace orvanta::flow {

inline constexpr int OPEN_ATTEMPTS = 20;
inline constexpr std::uint64_t OPEN_RETRY_MS = 15;
inline constexpr std::uint64_t MODIFIER_SCAN_MS = 15;
inline constexpr std::uint64_t MODIFIER_WAIT_MS = 1500;
inline constexpr std::uint64_t PASTE_BEFORE_KEY_MS = 30;
inline constexpr std::uint64_t PASTE_BEFORE_RESTORE_MS = 600;
inline constexpr std::uint64_t COPY_POLL_MS = 20;
inline constexpr std::uint64_t COPY_SELECTION_WAIT_MS = 600;
inline constexpr std::uint64_t COPY_BOX_WAIT_MS = 700;
inline constexpr std::uint64_t SELECT_ALL_PAUSE_MS = 60;
inline constexpr std::uint64_t BEFORE_READ_MS = 30;
// The most a snapshot holds, summed over its formats.
inline constexpr std::uint64_t SNAPSHOT_LIMIT_BYTES = 64ull * 1024 * 1024;

// The saved clipboard contents: formats with their bytes in the clipboard's order.
struct ClipboardSnapshot {
    std::vector<std::pair<std::uint32_t, platform::Bytes>> entries;
    // The clipboard could be opened and read. An untaken snapshot knows nothing about the
    // user's contents, so it is never "restored" over them.
    bool taken = false;
};

enum class PasteResult { ok, password, clipboard };
// "" for ok, else the command's error code.
std::string_view error_code(PasteResult result);

class ClipboardOps {
public:
    ClipboardOps(platform::Clipboard& clipboard, platform::Desktop& desktop, platform::Accessibility& accessibility,
                 util::Clock& clock)
        : clipboard_(clipboard), desktop_(desktop), accessibility_(accessibility), clock_(clock) {}

    // Up to 20 attempts, 15 ms apart. Null when every attempt failed.
    std::unique_ptr<platform::ClipboardSession> open_clipboard_retry(platform::ClipboardAccess access);
    ClipboardSnapshot snapshot_clipboard();
    // Replaces the clipboard by the snapshot and marks it private; an untaken snapshot
    // leaves the clipboard alone.
    void restore(const ClipboardSnapshot& snapshot);
    // The clipboard's text up to its first NUL; absent without text.
    std::optional<std::string> read_clipboard_text();
    // Replaces the clipboard by the text; false when the clipboard could not be opened.
    bool write_clipboard_text(std::string_view text, bool is_private);

    // Returns when Ctrl, Alt, Shift and both Super keys are up, or after 1.5 s.
    void wait_modifiers_released();
    void send_ctrl_key(platform::ChordKey key);
    // One key (Backspace) after the modifiers are up.
    void send_key(platform::TapKey key);

    // "password" for a password field, with no key sent and the clipboard untouched.
    PasteResult paste_text(std::string_view text);
    // The selection of the focused control, trimmed; absent when nothing (or only blanks)
    // could be copied, and for a password field.
    std::optional<std::string> copy_selection();
    // The whole text of the focused control, untrimmed ("" when nothing was copied); absent
    // only for a password field. The box is left with everything selected.
    std::optional<std::string> copy_input_box();
    // Ordinary text on the clipboard at the user's request (no snapshot, no marks); false
    // when the clipboard could not be written. Waits for a sequence under way (at most a
    // paste's wait), so that sequence's restore cannot replace what the user copied.
    bool copy_text(std::string_view text);

    void set_owner(platform::WindowId window) { clipboard_.set_owner(window); }

private:
    // Waits up to `limit` ms after the chord for the clipboard's sequence number to move
    // from `before`.
    bool wait_for_copy(std::uint32_t before, std::uint64_t limit);
    // The focused control is a password field: nothing may be copied or pasted.
    bool password_focused();

    platform::Clipboard& clipboard_;
    platform::Desktop& desktop_;
    platform::Accessibility& accessibility_;
    util::Clock& clock_;
    std::mutex sequence_;
};

}  // namespace orvanta::flow
