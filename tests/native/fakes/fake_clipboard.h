#pragma once
// A multi-format clipboard with a sequence counter. One session at a time (a second open
// fails, as the system's clipboard lock does); opens can be made to fail a number of
// times or always; single formats can be made to fail when put. Text is kept as UTF-8
// bytes under text_format. Another program's write is simulated with external_write.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace orvanta::fakes {

class FakeClipboard : public platform::Clipboard {
public:
    static constexpr std::uint32_t text_format = 13;
    // The three private marks, each a 4-byte zero value.
    static constexpr std::uint32_t private_marks[3] = {0xC101, 0xC102, 0xC103};

    struct Entry {
        std::uint32_t id = 0;
        bool handle = false;
        platform::Bytes bytes;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // --- scripting ---
    void set_contents(std::vector<Entry> entries) {
        std::lock_guard l(m_);
        entries_ = std::move(entries);
        ++sequence_;
    }
    // Another program replaces the clipboard with text.
    void external_write_text(const std::string& text) {
        std::lock_guard l(m_);
        entries_ = {{text_format, false, platform::Bytes(text.begin(), text.end())}};
        ++sequence_;
    }
    void fail_next_opens(int n) { std::lock_guard l(m_); failing_opens_ = n; }
    void set_always_busy(bool busy) { std::lock_guard l(m_); always_busy_ = busy; }
    void fail_puts_of(std::uint32_t format) { std::lock_guard l(m_); failing_puts_.insert(format); }
    // Called at every open and sequence read, before it answers (FakeTargetApp lets its
    // delayed reactions happen there).
    void set_pump(std::function<void()> pump) { std::lock_guard l(m_); pump_ = std::move(pump); }

    // --- inspection ---
    std::vector<Entry> contents() const { std::lock_guard l(m_); return entries_; }
    std::optional<std::string> text() const {
        std::lock_guard l(m_);
        for (const auto& e : entries_)
            if (e.id == text_format) return std::string(e.bytes.begin(), e.bytes.end());
        return std::nullopt;
    }
    bool is_private() const {
        std::lock_guard l(m_);
        int marks = 0;
        for (const auto& e : entries_)
            for (auto id : private_marks)
                if (e.id == id && e.bytes == platform::Bytes{0, 0, 0, 0}) ++marks;
        return marks == 3;
    }
    int open_attempts() const { std::lock_guard l(m_); return open_attempts_; }
    platform::WindowId owner() const { std::lock_guard l(m_); return owner_; }
    std::vector<platform::WindowId> write_owners() const { std::lock_guard l(m_); return write_owners_; }
    bool session_open() const { std::lock_guard l(m_); return open_; }

    // --- platform::Clipboard ---
    std::unique_ptr<platform::ClipboardSession> open(platform::ClipboardAccess access) override;
    std::uint32_t sequence_number() override {
        run_pump();
        std::lock_guard l(m_);
        return sequence_;
    }
    void set_owner(platform::WindowId window) override { std::lock_guard l(m_); owner_ = window; }

private:
    class Session;
    void run_pump() {
        std::function<void()> pump;
        {
            std::lock_guard l(m_);
            pump = pump_;
        }
        if (pump) pump();
    }

    mutable std::mutex m_;
    std::vector<Entry> entries_;
    std::uint32_t sequence_ = 1;
    int failing_opens_ = 0;
    bool always_busy_ = false;
    bool open_ = false;
    int open_attempts_ = 0;
    std::set<std::uint32_t> failing_puts_;
    platform::WindowId owner_;
    std::vector<platform::WindowId> write_owners_;
    std::function<void()> pump_;
};

class FakeClipboard::Session : public platform::ClipboardSession {
public:
    Session(FakeClipboard& cb, platform::ClipboardAccess access) : cb_(cb), access_(access) {}
    ~Session() override {
        std::lock_guard l(cb_.m_);
        if (changed_) ++cb_.sequence_;
        cb_.open_ = false;
    }
    std::vector<platform::ClipboardFormatInfo> formats() override {
        std::lock_guard l(cb_.m_);
        std::vector<platform::ClipboardFormatInfo> out;
        for (const auto& e : cb_.entries_) out.push_back({e.id, e.handle});
        return out;
    }
    std::optional<platform::Bytes> read(std::uint32_t format) override {
        std::lock_guard l(cb_.m_);
        for (const auto& e : cb_.entries_)
            if (e.id == format && !e.handle) return e.bytes;
        return std::nullopt;
    }
    std::optional<std::string> read_text() override {
        auto b = read(text_format);
        if (!b) return std::nullopt;
        return std::string(b->begin(), b->end());
    }
    void clear() override {
        if (access_ != platform::ClipboardAccess::write) return;
        std::lock_guard l(cb_.m_);
        cb_.entries_.clear();
        changed_ = true;
    }
    bool put(std::uint32_t format, std::span<const std::uint8_t> bytes) override {
        if (access_ != platform::ClipboardAccess::write) return false;
        std::lock_guard l(cb_.m_);
        if (cb_.failing_puts_.count(format)) return false;
        // Putting a format that is already there replaces it, as the system does.
        Entry e{format, false, platform::Bytes(bytes.begin(), bytes.end())};
        auto same = std::find_if(cb_.entries_.begin(), cb_.entries_.end(), [&](const Entry& x) { return x.id == format; });
        if (same != cb_.entries_.end())
            *same = std::move(e);
        else
            cb_.entries_.push_back(std::move(e));
        changed_ = true;
        return true;
    }
    bool put_text(std::string_view utf8) override {
        return put(text_format, std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
    }
    void mark_private() override {
        static constexpr std::uint8_t zero[4] = {0, 0, 0, 0};
        for (auto id : private_marks) put(id, zero);
    }

private:
    FakeClipboard& cb_;
    platform::ClipboardAccess access_;
    bool changed_ = false;
};

inline std::unique_ptr<platform::ClipboardSession> FakeClipboard::open(platform::ClipboardAccess access) {
    run_pump();
    std::lock_guard l(m_);
    ++open_attempts_;
    if (always_busy_ || open_) return nullptr;
    if (failing_opens_ > 0) {
        --failing_opens_;
        return nullptr;
    }
    open_ = true;
    if (access == platform::ClipboardAccess::write) write_owners_.push_back(owner_);
    return std::make_unique<Session>(*this, access);
}

}  // namespace orvanta::fakes
