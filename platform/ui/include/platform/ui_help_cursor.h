// The hand cursor that web links take from the desktop system's help program: cursor
// resource 106 of winhlp32.exe in the Windows folder.
#pragma once

#include "platform/ui.h"

namespace platform::ui {

// The hand cursor of winhlp32.exe in the machine's Windows folder (its name found without
// case); null when the file is not there. One cursor is shared by all that hold it; once the
// last holder lets go, the next call loads it again.
Cursor loadHelpHandCursor();

}  // namespace platform::ui
