// The data object through which the shell names a selection of files and folders to its
// extensions: it holds the paths in the file-drop format and nothing else.
#pragma once

#include <string>
#include <vector>

#include "platform/shell_ext.h"

namespace platform::shell_ext {

// A data object holding `paths` in the file-drop format (UTF-16 paths, as the shell of the
// NT family writes them).
com::Ptr<DataObject> makeSelectionObject(std::vector<std::string> paths);

}  // namespace platform::shell_ext
