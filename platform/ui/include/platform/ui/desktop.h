// The desktop's shared state: the screen, the double-click time, the active, focus and
// capture windows, the cursor and the mouse buttons the user holds down.
#pragma once

#include "platform/ui/cursor.h"
#include "platform/ui/input.h"
#include "platform/ui/message.h"

namespace platform::ui {

class Window;

Size screenSize();
void setScreenSize(Size size);
Duration doubleClickTime();
void setDoubleClickTime(Duration d);
Window* activeWindow();
Window* focusWindow();
// Gives the keyboard focus to no window (the one that had it gets KillFocus).
void clearFocus();
Window* captureWindow();
Cursor currentCursor();
void setCursor(Cursor cursor);
// Where the pointer is on the screen: the display's pointer where the display can tell, else
// where the last mouse input the model took left it.
Point cursorPosition();
// Whether the user holds the mouse button down now.
bool isMouseButtonDown(MouseButton button);

}  // namespace platform::ui
