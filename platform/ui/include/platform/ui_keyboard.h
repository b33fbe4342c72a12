// The keyboard as the user holds it: which keys are down at this moment. Any thread may ask.
#pragma once

namespace platform::ui {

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
