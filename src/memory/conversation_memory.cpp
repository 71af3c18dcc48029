#include "memory/conversation_memory.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "memory/script.h"
#include "util/unicode.h"

namespace orvanta::memory {
namespace {

std::uint64_t seconds_since(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

struct GroupTimes {
    std::uint64_t earliest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t latest = 0;
    bool present = false;
};

GroupTimes times_of(const std::vector<MemoryEntry>& entries, std::uint32_t group) {
    GroupTimes t;
    for (const auto& e : entries) {
        if (e.group != group) continue;
        t.present = true;
        t.earliest = std::min(t.earliest, e.time);
        t.latest = std::max(t.latest, e.time);
    }
    return t;
}

// The script of a group: that of its newest message from the other side (or of unknown
// side) that has one; none when no such message exists.
std::optional<std::string_view> script_of_group(const std::vector<MemoryEntry>& entries, std::uint32_t group) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->group != group || it->side == Side::us) continue;
        auto script = dominant_script(it->text);
        if (!script.empty()) return script;
    }
    return std::nullopt;
}

// The groups that belong to the exchange of the newest entry: walking back while the
// neighbouring group is in the same script (or has none) and close enough in time.
std::vector<std::uint32_t> selected_groups(const std::vector<MemoryEntry>& entries, std::uint32_t current) {
    std::vector<std::uint32_t> selected{current};
    std::uint32_t g = current;
    while (g > 0) {
        const std::uint32_t h = g - 1;
        const auto older = times_of(entries, h);
        if (!older.present) break;
        const auto older_script = script_of_group(entries, h);
        if (older_script && older_script != script_of_group(entries, g)) break;
        const auto newer = times_of(entries, g);
        if (seconds_since(newer.earliest, older.latest) > max_group_gap_seconds) break;
        selected.push_back(h);
        g = h;
    }
    return selected;
}

}  // namespace

std::string_view side_name(Side side) {
    switch (side) {
        case Side::customer: return "customer";
        case Side::us: return "us";
        case Side::unknown: break;
    }
    return "unknown";
}

std::size_t ConversationMemory::record(platform::WindowId window, std::string_view text, Side side,
                                       std::uint64_t now) {
    if (window != window_) {
        entries_.clear();
        window_ = window;
        group_ = 0;
    }
    prune(now);
    const std::string kept(util::first_scalars(util::trim_white_space(text), max_entry_chars));
    if (kept.empty()) return entries_.size();

    auto same = std::find_if(entries_.begin(), entries_.end(), [&](const MemoryEntry& e) { return e.text == kept; });
    if (same != entries_.end()) {
        side = same->side;
        entries_.erase(same);
    }
    entries_.push_back(MemoryEntry{kept, now, group_, side});
    if (entries_.size() > max_entries) entries_.erase(entries_.begin());
    return entries_.size();
}

void ConversationMemory::prune(std::uint64_t now) {
    std::erase_if(entries_, [now](const MemoryEntry& e) { return seconds_since(now, e.time) > max_age_seconds; });
}

std::vector<ContextItem> ConversationMemory::context(platform::WindowId window, std::uint64_t now) {
    prune(now);
    if (window != window_ || entries_.empty()) return {};

    const std::uint32_t current = entries_.back().group;
    const auto groups = selected_groups(entries_, current);
    const auto reference = script_of_group(entries_, current);

    std::vector<ContextItem> items;
    items.reserve(entries_.size());
    for (const auto& e : entries_) {
        const bool in_exchange = std::find(groups.begin(), groups.end(), e.group) != groups.end();
        const auto own_script = dominant_script(e.text);
        const bool fits = !reference || e.side == Side::us || own_script.empty() || own_script == *reference;
        items.push_back(ContextItem{e.text, seconds_since(now, e.time), e.group, in_exchange && fits, e.side});
    }
    return items;
}

void ConversationMemory::advance_group(platform::WindowId window) {
    if (window != window_ || entries_.empty() || entries_.back().group != group_) return;
    ++group_;
}

nlohmann::json memory_to_json(const std::vector<ContextItem>& items) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : items) {
        out.push_back({{"text", item.text},
                       {"side", side_name(item.side)},
                       {"checked", item.checked},
                       {"group", item.group},
                       {"ago", item.ago}});
    }
    return out;
}

}  // namespace orvanta::memory
