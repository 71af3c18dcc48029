#pragma once
// The recent messages of one chat window, kept so that a reply can be drafted from the
// conversation instead of from one selected line. Messages come from the toolbar's reading
// acts; the watcher opens a new conversation group when the user switches chats. Nothing
// is written to disk. Not thread-safe: Flow keeps it under its own lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop.h"

namespace orvanta::memory {

// Who wrote a remembered message.
enum class Side : std::uint8_t { customer = 0, us = 1, unknown = 2 };

// "customer", "us" or "unknown".
std::string_view side_name(Side side);

struct MemoryEntry {
    std::string text;         // trimmed, at most max_entry_chars scalar values, never empty
    std::uint64_t time = 0;   // whole seconds since Flow was created, of the last recording
    std::uint32_t group = 0;  // conversation group of the last recording
    Side side = Side::unknown;
    friend bool operator==(const MemoryEntry&, const MemoryEntry&) = default;
};

// One remembered message as handed to a reply.
struct ContextItem {
    std::string text;
    std::uint64_t ago = 0;  // seconds since it was recorded
    std::uint32_t group = 0;
    bool checked = false;   // pre-selected as context of the reply
    Side side = Side::unknown;
    friend bool operator==(const ContextItem&, const ContextItem&) = default;
};

inline constexpr std::size_t max_entries = 30;
inline constexpr std::size_t max_entry_chars = 2000;
inline constexpr std::uint64_t max_age_seconds = 900;
// Two neighbouring groups further apart than this belong to different exchanges.
inline constexpr std::uint64_t max_group_gap_seconds = 299;

class ConversationMemory {
public:
    // Records a message of `window` (a new window empties the memory first) and answers the
    // number of entries afterwards. A text already remembered moves to the end with the new
    // time and the current group and keeps the side it had; a blank text is not stored.
    std::size_t record(platform::WindowId window, std::string_view text, Side side, std::uint64_t now);

    // Drops the entries older than max_age_seconds.
    void prune(std::uint64_t now);

    // Every entry of `window`, oldest first, with the current exchange pre-selected; empty
    // for another window.
    std::vector<ContextItem> context(platform::WindowId window, std::uint64_t now);

    // Opens a new group when the memory belongs to `window` and its newest entry is in the
    // current group; repeated calls without a recording in between open only one.
    void advance_group(platform::WindowId window);

    // Forgets the entries; the window and the group counter stay.
    void clear_entries() { entries_.clear(); }

    const std::vector<MemoryEntry>& entries() const { return entries_; }
    platform::WindowId window() const { return window_; }
    std::uint32_t group() const { return group_; }

private:
    std::vector<MemoryEntry> entries_;
    platform::WindowId window_;
    std::uint32_t group_ = 0;
};

// The JSON array of the items: objects with text, side, checked, group and ago.
nlohmann::json memory_to_json(const std::vector<ContextItem>& items);

}  // namespace orvanta::memory
