// What the browser host and the shell host share: telling what became of the helper objects
// they loaded, and waiting for their user to close them.
#pragma once

#include <iosfwd>
#include <vector>

#include "platform/webhost.h"

namespace tools::hosts {

// One line per helper object: "helper {clsid}: loaded" or "helper {clsid}: not loaded: why".
void ReportHelpers(const std::vector<platform::webhost::HelperObject>& helpers, std::ostream& out);

// Waits until the standard input ends or holds the line "quit": the user closes the window.
void WaitForClose();

}  // namespace tools::hosts
