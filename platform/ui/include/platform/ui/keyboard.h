// The keyboard: key codes, and which keys the user holds down at this moment. Any thread may
// ask.
#pragma once

namespace platform::ui {

// Key codes.
namespace key {
constexpr unsigned kBack = 0x08;
constexpr unsigned kTab = 0x09;
constexpr unsigned kReturn = 0x0D;
constexpr unsigned kShift = 0x10;
constexpr unsigned kControl = 0x11;
constexpr unsigned kAlt = 0x12;
constexpr unsigned kEscape = 0x1B;
constexpr unsigned kSpace = 0x20;
constexpr unsigned kEnd = 0x23;
constexpr unsigned kHome = 0x24;
constexpr unsigned kLeft = 0x25;
constexpr unsigned kUp = 0x26;
constexpr unsigned kRight = 0x27;
constexpr unsigned kDown = 0x28;
constexpr unsigned kDelete = 0x2E;
constexpr unsigned kApps = 0x5D;
constexpr unsigned kF1 = 0x70;
constexpr unsigned kF4 = 0x73;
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
