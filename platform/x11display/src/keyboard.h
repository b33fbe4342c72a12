// The keyboard of the X server: key codes to key symbols, and key symbols to the model's key
// codes and characters.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::x11display {

// The mapping is reloaded on the event thread and read from any thread.
class Keyboard {
  public:
    // Reads the server's keyboard mapping.
    void load(xcb_connection_t* connection);
    // The symbol of a key code with the modifiers of `state` (Shift, Lock).
    std::uint32_t symbol(xcb_keycode_t code, std::uint16_t state) const;
    // Whether a key code that stands for the model's `key` is down in `keys`, the server's
    // keymap (one bit per key code, as the keymap query answers).
    bool anyDown(unsigned key, const std::array<std::uint8_t, 32>& keys) const;

  private:
    mutable std::mutex mutex_;
    xcb_keycode_t first_ = 0;
    int perCode_ = 0;
    std::vector<std::uint32_t> symbols_;
};

// What a key symbol means to the model: its key code (none for keys the model does not know)
// and the character it types (0 for none).
struct ModelKey {
    std::optional<unsigned> key;
    char character = 0;
};
ModelKey modelKey(std::uint32_t symbol);

}  // namespace platform::x11display
