#pragma once
// A scriptable accessibility layer: whether there is a client, the facts of the focused
// element, and a focused text element (text, selected ranges in scalar offsets, password)
// whose ranges can be widened, read and selected like a real one. The element can be bound
// to the text box of a FakeTargetApp: it then reads the box's text and selection, and a
// range it selects becomes the box's selection, so what a later paste replaces follows.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_target_app.h"
#include "platform/accessibility.h"
#include "util/unicode.h"

namespace orvanta::fakes {

class FakeAccessibility : public platform::Accessibility {
public:
    struct TextElement {
        std::string text;  // UTF-8
        // Selected ranges as [start, end) in Unicode scalar values; one empty range is a caret.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        bool password = false;
        // The element moves its range ends in UTF-16 units instead of Unicode scalar values
        // (a character beyond U+FFFF counts twice), as some controls do.
        bool counts_utf16 = false;
    };

    void set_client(bool has) { client_ = has; }
    void set_facts(std::optional<platform::FocusedFacts> f) { std::lock_guard l(m_); facts_ = std::move(f); }
    void set_text_element(std::optional<TextElement> e) {
        std::lock_guard l(m_);
        element_ = std::move(e);
    }
    std::optional<TextElement> text_element() const { std::lock_guard l(m_); return element_; }
    // The focused text element is `box` (null: unbind), with the given flags.
    void bind_text_box(FakeTargetApp* box, bool password = false, bool counts_utf16 = false) {
        std::lock_guard l(m_);
        box_ = box;
        element_ = box ? std::optional<TextElement>(TextElement{{}, {}, password, counts_utf16}) : std::nullopt;
    }
    int facts_queries() const { return facts_queries_; }

    bool has_client() override { return client_; }
    std::optional<platform::FocusedFacts> focused_facts() override {
        ++facts_queries_;
        if (!client_) return std::nullopt;
        std::lock_guard l(m_);
        return facts_;
    }
    // One notion of "password field" whichever way the test described the element.
    bool focused_is_password() override {
        ++password_queries_;
        if (!client_) return false;
        std::lock_guard l(m_);
        return (facts_ && facts_->password) || (element_ && element_->password);
    }
    int password_queries() const { return password_queries_; }
    std::optional<platform::FocusedSelection> focused_selection() override {
        if (!client_) return std::nullopt;
        std::lock_guard l(m_);
        if (box_ && element_) {
            element_->text = box_->text();
            element_->ranges = {box_->selection_scalars()};
        }
        if (!element_) return std::nullopt;
        platform::FocusedSelection s;
        s.password = element_->password;
        s.range_count = element_->ranges.size();
        if (!element_->ranges.empty()) s.first = std::make_unique<Range>(*this, element_->ranges.front());
        return s;
    }

private:
    class Range : public platform::TextRange {
    public:
        Range(FakeAccessibility& a, std::pair<std::size_t, std::size_t> r) : a_(a), start_(r.first), end_(r.second) {}
        std::optional<bool> is_caret() override { return start_ == end_; }
        bool move_start_back(std::size_t n) override {
            std::lock_guard l(a_.m_);
            if (!a_.element_) return false;
            if (a_.element_->counts_utf16) {
                // Walk back n UTF-16 units: a scalar beyond U+FFFF takes two.
                auto u16 = util::utf8_to_utf16(scalars(a_.element_->text, 0, start_));
                std::size_t units = u16.size() >= n ? u16.size() - n : 0;
                start_ = util::scalar_count(util::utf16_to_utf8(std::u16string_view(u16).substr(0, units)));
            } else {
                start_ = start_ >= n ? start_ - n : 0;
            }
            return true;
        }
        std::optional<std::string> text() override {
            std::lock_guard l(a_.m_);
            if (!a_.element_) return std::nullopt;
            return scalars(a_.element_->text, start_, end_);
        }
        bool select() override {
            std::lock_guard l(a_.m_);
            if (!a_.element_) return false;
            a_.element_->ranges = {{start_, end_}};
            if (a_.box_) a_.box_->select_scalars(start_, end_);
            return true;
        }

    private:
        FakeAccessibility& a_;
        std::size_t start_, end_;
    };

    static std::string scalars(const std::string& s, std::size_t from, std::size_t to) {
        std::string_view rest = s;
        std::string_view head = util::first_scalars(rest, from);
        rest.remove_prefix(head.size());
        return std::string(util::first_scalars(rest, to > from ? to - from : 0));
    }

    mutable std::mutex m_;
    std::atomic<bool> client_{true};
    std::atomic<int> facts_queries_{0};
    std::atomic<int> password_queries_{0};
    std::optional<platform::FocusedFacts> facts_;
    std::optional<TextElement> element_;
    FakeTargetApp* box_ = nullptr;
};

}  // namespace orvanta::fakes
