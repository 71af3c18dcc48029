#pragma once
// The shell's registry of shared states (`Flow`, the tray, the hotkeys, the credential cache,
// the application handle). Setup puts each one in once; commands declare the types they need
// and the dispatcher looks them up per call. A page can never supply a state.
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace orvanta::main {

class SharedStates {
public:
    // Registers a state under its type. A second registration of the same type replaces the
    // first (setup registers each type once).
    template <class T>
    void put(std::shared_ptr<T> state) {
        std::lock_guard lock(mutex_);
        states_[std::type_index(typeid(T))] = std::move(state);
    }

    // The registered state of that type, or null when none is registered.
    template <class T>
    std::shared_ptr<T> find() const {
        std::lock_guard lock(mutex_);
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

private:
    // Held only for the lookup itself, never while a command runs.
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace orvanta::main
