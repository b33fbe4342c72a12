// The keyboard: key codes, and which keys the user holds down at this moment. Any thread may
// ask.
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

// Whether `key` (a key:: code below 256) is held down. On a display that sees the whole
// keyboard (X11) the display answers, whatever window has the focus. Otherwise the model
// answers from the presses and releases that entered through ui::inject: a press without its
// release leaves the key down, as on a keyboard whose key is still held, until the application
// loses the focus. Codes from 256 up are never down. The console presses no keys of its own,
// so there Ctrl and the other modifiers count as up.
bool isKeyDown(unsigned key);

// The application lost the focus: the keys pressed in its windows count as released (their
// releases go to the window that has the focus now).
void releaseHeldKeys();

}  // namespace platform::ui
