// Recording of the keyboard state that platform/ui/keyboard.h reports.
#pragma once

namespace platform::ui {

// A key press (`down`) or release, as ui::inject receives it.
void noteKeyEvent(unsigned key, bool down);

}  // namespace platform::ui
