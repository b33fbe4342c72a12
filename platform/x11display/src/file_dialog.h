// The file and folder dialogs of a program on the X11 display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/host.h"

namespace platform::x11display {

// Runs the dialog on the calling thread; nothing when its user cancels.
std::optional<std::vector<std::string>> chooseFiles(const ui::FileDialogRequest& request);
std::optional<std::string> chooseFolder(const ui::FolderRequest& request);

}  // namespace platform::x11display
