// The keyboard: key codes, and which keys the user holds down at this moment, kept from the key
// presses and releases that enter through ui::inject. Any thread may ask.
#pragma once

namespace platform::ui {

// Key codes.
namespace key {
constexpr unsigned Back = 0x08;
constexpr unsigned Tab = 0x09;
constexpr unsigned Return = 0x0D;
constexpr unsigned Shift = 0x10;
constexpr unsigned Control = 0x11;
constexpr unsigned Alt = 0x12;
constexpr unsigned Escape = 0x1B;
constexpr unsigned Space = 0x20;
constexpr unsigned End = 0x23;
constexpr unsigned Home = 0x24;
constexpr unsigned Left = 0x25;
constexpr unsigned Up = 0x26;
constexpr unsigned Right = 0x27;
constexpr unsigned Down = 0x28;
constexpr unsigned Delete = 0x2E;
constexpr unsigned Apps = 0x5D;
constexpr unsigned F1 = 0x70;
constexpr unsigned F4 = 0x73;
}  // namespace key

// Whether `key` (a key:: code below 256) is held down: pressed through ui::inject and not
// released since. A press without its release leaves the key down, as on a keyboard whose
// key is still held; codes from 256 up are never down.
bool isKeyDown(unsigned key);

}  // namespace platform::ui
