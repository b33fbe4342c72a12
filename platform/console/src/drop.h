// The console's `drop` command: files and folders dropped on the window shown, as a file
// manager drops them on a window of the desktop.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"

namespace platform::console {

// The paths of the command's arguments: separated by blanks, a path that holds blanks written
// in double quotes. Nothing when a quote is left open.
std::optional<std::vector<std::string>> dropPaths(std::string_view args);

// drop <path> [<path>...]: the paths go to the window of `top` that takes dropped files (`top`
// itself or a shown window in it that accepts files), as the desktop's drop message; what keeps
// them from going is told on `out`.
void dropCommand(ui::Window& top, std::string_view args, std::ostream& out);

}  // namespace platform::console
