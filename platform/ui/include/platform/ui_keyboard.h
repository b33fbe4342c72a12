// The keyboard as the user holds it: which keys are down at this moment, kept from the key
// presses and releases that enter through ui::inject. Any thread may ask.
#pragma once

namespace platform::ui {

// Whether `key` (a key:: code below 256) is held down: pressed through ui::inject and not
// released since. A press without its release leaves the key down, as on a keyboard whose
// key is still held; codes from 256 up are never down.
bool isKeyDown(unsigned key);

}  // namespace platform::ui
