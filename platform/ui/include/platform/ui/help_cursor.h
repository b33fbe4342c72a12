// The hand cursor that web links take from the desktop system's help program: cursor
// resource 106 of winhlp32.exe in the Windows folder.
#pragma once

#include "platform/ui/cursor.h"

namespace platform::ui {

// The hand cursor of winhlp32.exe in the machine's Windows folder (its name found without
// case), read from the file as the setup tool lays it down; null when the file is not there
// or carries no cursor 106. One cursor is shared by all that hold it; once the last holder
// lets go, the next call loads it again.
Cursor loadHelpHandCursor();

}  // namespace platform::ui
