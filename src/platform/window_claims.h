#pragma once
// The window labels a shell has given out. `create_window` claims a label at once, from any
// thread, while the window itself is built later on the main thread; the window system's id
// is filled in once it exists, and the label is free again when the window is gone or could
// not be built.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orvanta::platform {

class WindowClaims {
public:
    // False when the label is taken.
    bool claim(const std::string& label) {
        std::lock_guard lock(mu_);
        return claimed_.try_emplace(label, std::nullopt).second;
    }
    void built(const std::string& label, std::uint64_t native_id) {
        std::lock_guard lock(mu_);
        claimed_[label] = native_id;
    }
    void release(const std::string& label) {
        std::lock_guard lock(mu_);
        claimed_.erase(label);
    }
    bool has(const std::string& label) const {
        std::lock_guard lock(mu_);
        return claimed_.count(label) > 0;
    }
    // Absent while the window is not built yet, or not claimed at all.
    std::optional<std::uint64_t> native_id(const std::string& label) const {
        std::lock_guard lock(mu_);
        auto it = claimed_.find(label);
        return it == claimed_.end() ? std::nullopt : it->second;
    }

private:
    mutable std::mutex mu_;
    std::map<std::string, std::optional<std::uint64_t>> claimed_;
};

}  // namespace orvanta::platform
