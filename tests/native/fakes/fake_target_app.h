#pragma once
// The application in front, as far as the clipboard sequences can tell: a text box with a
// selection that reacts to Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+Z and BackSpace sent through a
// FakeDesktop, each after its own delay on the fake clock, or never. Reactions happen when
// the clipboard is next touched (or pump() is called) at or after their due time, so a
// slow application can miss a restore or paste what was put back.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clipboard.h"
#include "fakes/fake_desktop.h"
#include "util/clock.h"
#include "util/unicode.h"

namespace orvanta::fakes {

class FakeTargetApp {
public:
    struct Delays {
        std::optional<std::uint64_t> select_all = 0;  // absent: the key is ignored
        std::optional<std::uint64_t> copy = 0;
        std::optional<std::uint64_t> paste = 0;
        std::optional<std::uint64_t> undo = 0;
        std::optional<std::uint64_t> backspace = 0;
    };

    FakeTargetApp(util::Clock& clock, FakeDesktop& desktop, FakeClipboard& clipboard)
        : clock_(clock), clipboard_(clipboard) {
        desktop.set_key_sink([this](const SentKey& k) { on_key(k); });
        clipboard.set_pump([this] { pump(); });
    }

    Delays delays;

    // The box holds `text` with [start, end) selected (byte offsets; the caret is at end).
    void set_text(std::string text, std::size_t start, std::size_t end) {
        text_ = std::move(text);
        start_ = std::min(start, text_.size());
        end_ = std::clamp(end, start_, text_.size());
    }
    void set_text(std::string text) {
        auto n = text.size();
        set_text(std::move(text), n, n);
    }
    const std::string& text() const { return text_; }
    // The selection in Unicode scalar values, as an accessibility layer counts it.
    std::pair<std::size_t, std::size_t> selection_scalars() const {
        return {util::scalar_count(std::string_view(text_).substr(0, start_)),
                util::scalar_count(std::string_view(text_).substr(0, end_))};
    }
    // Selects [start, end) given in Unicode scalar values (the accessibility layer's Select).
    void select_scalars(std::size_t start, std::size_t end) {
        const auto byte_at = [&](std::size_t n) { return util::first_scalars(text_, n).size(); };
        start_ = byte_at(start);
        end_ = std::max(start_, byte_at(end));
    }
    std::string selected() const { return text_.substr(start_, end_ - start_); }
    std::vector<std::string> pasted() const { return pasted_; }

    void pump() {
        if (pumping_) return;
        pumping_ = true;
        const auto now = clock_.now_ms();
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
        while (!pending_.empty() && pending_.front().due <= now) {
            SentKey k = pending_.front().key;
            pending_.erase(pending_.begin());
            react(k);
        }
        pumping_ = false;
    }

private:
    struct Pending {
        std::uint64_t due;
        SentKey key;
    };

    void on_key(const SentKey& k) {
        std::optional<std::uint64_t> d;
        if (k.kind == SentKey::Kind::tap) {
            d = delays.backspace;
        } else {
            switch (k.chord) {
                case platform::ChordKey::a: d = delays.select_all; break;
                case platform::ChordKey::c: d = delays.copy; break;
                case platform::ChordKey::v: d = delays.paste; break;
                case platform::ChordKey::z: d = delays.undo; break;
            }
        }
        if (!d) return;
        pending_.push_back({clock_.now_ms() + *d, k});
    }

    void react(const SentKey& k) {
        if (k.kind == SentKey::Kind::tap) {
            remember();
            if (start_ == end_ && start_ > 0) {
                std::size_t p = start_ - 1;
                while (p > 0 && (static_cast<unsigned char>(text_[p]) & 0xC0) == 0x80) --p;
                start_ = p;
            }
            replace_selection("");
            return;
        }
        switch (k.chord) {
            case platform::ChordKey::a:
                start_ = 0;
                end_ = text_.size();
                break;
            case platform::ChordKey::c:
                if (start_ != end_) clipboard_.external_write_text(selected());
                break;
            case platform::ChordKey::v: {
                auto t = clipboard_.text();
                if (!t) break;
                pasted_.push_back(*t);
                remember();
                replace_selection(*t);
                break;
            }
            case platform::ChordKey::z:
                if (!undo_.empty()) {
                    text_ = undo_.back();
                    undo_.pop_back();
                    start_ = end_ = text_.size();
                }
                break;
        }
    }
    void remember() { undo_.push_back(text_); }
    void replace_selection(const std::string& with) {
        text_ = text_.substr(0, start_) + with + text_.substr(end_);
        start_ = end_ = start_ + with.size();
    }

    util::Clock& clock_;
    FakeClipboard& clipboard_;
    std::string text_;
    std::size_t start_ = 0, end_ = 0;
    std::vector<std::string> undo_;
    std::vector<std::string> pasted_;
    std::vector<Pending> pending_;
    bool pumping_ = false;
};

}  // namespace orvanta::fakes
