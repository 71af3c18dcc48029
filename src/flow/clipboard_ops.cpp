#include "flow/clipboard_ops.h"

#include "flow/uia_probe.h"
#include "util/unicode.h"

namespace orvanta::flow {

using platform::ClipboardAccess;

std::string_view error_code(PasteResult result) {
    switch (result) {
        case PasteResult::ok: return "";
        case PasteResult::password: return "password";
        case PasteResult::clipboard: return "clipboard";
    }
    return "clipboard";
}

std::unique_ptr<platform::ClipboardSession> ClipboardOps::open_clipboard_retry(ClipboardAccess access) {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        if (auto session = clipboard_.open(access)) return session;
        clock_.sleep_ms(OPEN_RETRY_MS);
    }
    return nullptr;
}

ClipboardSnapshot ClipboardOps::snapshot_clipboard() {
    ClipboardSnapshot snapshot;
    auto session = open_clipboard_retry(ClipboardAccess::read);
    if (!session) return snapshot;
    snapshot.taken = true;
    std::uint64_t total = 0;
    for (const auto& format : session->formats()) {
        if (format.handle) continue;
        auto bytes = session->read(format.id);
        if (!bytes || bytes->empty()) continue;
        total += bytes->size();
        if (total > SNAPSHOT_LIMIT_BYTES) break;
        snapshot.entries.emplace_back(format.id, std::move(*bytes));
    }
    return snapshot;
}

void ClipboardOps::restore(const ClipboardSnapshot& snapshot) {
    if (!snapshot.taken) return;
    auto session = open_clipboard_retry(ClipboardAccess::write);
    if (!session) return;
    session->clear();
    for (const auto& [format, bytes] : snapshot.entries) session->put(format, bytes);
    session->mark_private();
}

std::optional<std::string> ClipboardOps::read_clipboard_text() {
    auto session = open_clipboard_retry(ClipboardAccess::read);
    if (!session) return std::nullopt;
    auto text = session->read_text();
    if (!text) return std::nullopt;
    if (const auto nul = text->find('\0'); nul != std::string::npos) text->resize(nul);
    return util::to_valid_utf8(*text);
}

bool ClipboardOps::write_clipboard_text(std::string_view text, bool is_private) {
    auto session = open_clipboard_retry(ClipboardAccess::write);
    if (!session) return false;
    session->clear();
    session->put_text(text);
    if (is_private) session->mark_private();
    return true;
}

void ClipboardOps::wait_modifiers_released() {
    const std::uint64_t start = clock_.now_ms();
    while (desktop_.modifiers_down().any()) {
        if (clock_.now_ms() - start >= MODIFIER_WAIT_MS) return;
        clock_.sleep_ms(MODIFIER_SCAN_MS);
    }
}

void ClipboardOps::send_ctrl_key(platform::ChordKey key) {
    wait_modifiers_released();
    desktop_.send_ctrl_chord(key);
}

void ClipboardOps::send_key(platform::TapKey key) {
    wait_modifiers_released();
    desktop_.send_key_tap(key);
}

bool ClipboardOps::wait_for_copy(std::uint32_t before, std::uint64_t limit) {
    const std::uint64_t start = clock_.now_ms();
    while (clock_.now_ms() - start < limit) {
        clock_.sleep_ms(COPY_POLL_MS);
        if (clipboard_.sequence_number() != before) return true;
    }
    return false;
}

bool ClipboardOps::password_focused() { return focused_is_password_field(desktop_, accessibility_); }

PasteResult ClipboardOps::paste_text(std::string_view text) {
    if (password_focused()) return PasteResult::password;
    std::lock_guard whole_sequence(sequence_);
    wait_modifiers_released();
    const ClipboardSnapshot saved = snapshot_clipboard();
    // Without a snapshot the user's clipboard could not be put back, and a failed write
    // would paste whatever the clipboard holds: in both cases nothing is sent.
    if (!saved.taken || !write_clipboard_text(text, true)) return PasteResult::clipboard;
    clock_.sleep_ms(PASTE_BEFORE_KEY_MS);
    send_ctrl_key(platform::ChordKey::v);
    clock_.sleep_ms(PASTE_BEFORE_RESTORE_MS);
    restore(saved);
    return PasteResult::ok;
}

std::optional<std::string> ClipboardOps::copy_selection() {
    if (password_focused()) return std::nullopt;
    std::lock_guard whole_sequence(sequence_);
    wait_modifiers_released();
    const ClipboardSnapshot saved = snapshot_clipboard();
    if (!saved.taken) return std::nullopt;
    const std::uint32_t before = clipboard_.sequence_number();
    send_ctrl_key(platform::ChordKey::c);
    // No change: the clipboard is still the user's, so the snapshot is simply dropped.
    if (!wait_for_copy(before, COPY_SELECTION_WAIT_MS)) return std::nullopt;
    clock_.sleep_ms(BEFORE_READ_MS);
    const auto text = read_clipboard_text();
    restore(saved);
    if (!text) return std::nullopt;
    const std::string_view trimmed = util::trim_white_space(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> ClipboardOps::copy_input_box() {
    if (password_focused()) return std::nullopt;
    std::lock_guard whole_sequence(sequence_);
    wait_modifiers_released();
    const ClipboardSnapshot saved = snapshot_clipboard();
    if (!saved.taken) return std::string();
    const std::uint32_t before = clipboard_.sequence_number();
    send_ctrl_key(platform::ChordKey::a);
    clock_.sleep_ms(SELECT_ALL_PAUSE_MS);
    send_ctrl_key(platform::ChordKey::c);
    if (!wait_for_copy(before, COPY_BOX_WAIT_MS)) return std::string();
    clock_.sleep_ms(BEFORE_READ_MS);
    auto text = read_clipboard_text();
    restore(saved);
    return text.value_or(std::string());
}

bool ClipboardOps::copy_text(std::string_view text) {
    std::lock_guard after_any_sequence(sequence_);
    return write_clipboard_text(text, false);
}

}  // namespace orvanta::flow
