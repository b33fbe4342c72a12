// Recording of the keyboard state that platform/ui/keyboard.h reports.
#pragma once

namespace platform::ui {

// A key press (`down`) or release, as ui::inject receives it.
void noteKeyEvent(unsigned key, bool down);

// Whether the presses and releases that entered through ui::inject leave `key` down: the
// keyboard as the key being handled now found it (Shift with Tab), where a display's answer
// for the whole keyboard may already be later.
bool isKeyDownAsInjected(unsigned key);

}  // namespace platform::ui
