// The popup blocker's resources in the window model's resource module.
#pragma once

#include <string>
#include <string_view>

namespace adsentry {

// Declares the dialogs, the tray menu and the strings of the program (idempotent).
void RegisterAdsentryResources();

// A value of the program's version information ("FileVersion", "LegalCopyright", ...);
// empty when there is none.
std::string VersionValue(std::string_view name);

}  // namespace adsentry
