#pragma once
// The system-wide hotkey registrar: grabs key combinations for the whole desktop and
// reports their presses and releases.
//
// A backend runs its own thread (and, on X11, its own display connection), so registering
// never waits for the main thread or for a handler that is running, and the handler is
// called on that thread. Every member may be called from any thread.
#include <compare>
#include <cstdint>
#include <functional>

namespace orvanta::platform {

// Modifier bits of a hotkey.
namespace hotkey_modifier {
inline constexpr std::uint8_t ctrl = 1;
inline constexpr std::uint8_t alt = 2;
inline constexpr std::uint8_t shift = 4;
inline constexpr std::uint8_t super = 8;
}  // namespace hotkey_modifier

// Key codes of a hotkey: the ASCII code of an upper-case letter or a digit, or the function
// keys from key_f1 on (key_f1 + 11 is F12).
inline constexpr std::uint32_t key_f1 = 0x70;
inline constexpr std::uint32_t key_f24 = key_f1 + 23;

struct Hotkey {
    std::uint8_t modifiers = 0;  // hotkey_modifier bits
    std::uint32_t key = 0;
    friend auto operator<=>(const Hotkey&, const Hotkey&) = default;
};

enum class HotkeyState : std::uint8_t { pressed, released };

using HotkeyHandler = std::function<void(const Hotkey&, HotkeyState)>;

class HotkeyRegistrar {
public:
    virtual ~HotkeyRegistrar() = default;
    // Grabs the combination for the whole desktop. False when anyone holds it already,
    // this program included, or when it cannot be grabbed at all.
    virtual bool register_hotkey(const Hotkey& hotkey) = 0;
    // Releases a combination this program holds; anything else is ignored.
    virtual void unregister_hotkey(const Hotkey& hotkey) = 0;
    // The one handler for every press and release of a registered combination, called on
    // the registrar's own thread. Set it before the first registration.
    virtual void set_handler(HotkeyHandler handler) = 0;
};

}  // namespace orvanta::platform
