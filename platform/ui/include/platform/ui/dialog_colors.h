// The colours of dialogs: their background and text, which the controls on them take too.
#pragma once

#include "platform/ui/message.h"

namespace platform::ui {

// Colours of every dialog's background and text (the desktop's button face and black by
// default).
void setDialogColors(Color background, Color text);
Color dialogBackground();
Color dialogTextColor();

}  // namespace platform::ui
