// What the library's parts share: its folder, the live objects and locks that keep it
// loaded, and the blocker's hidden window.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/message.h"

namespace adsentrybho {

// The folder of the library's own file, in the system's syntax (no trailing backslash).
std::string LibraryFolder();

// Live objects and server locks of this library.
extern std::atomic<std::int32_t> g_lockCount;

// The blocker's hidden window: titled with key 9999 of the blocker's language file, or the
// built-in instance name.
std::optional<platform::ui::WindowHandle> FindBlockerWindow();
// The title looked for.
std::string BlockerWindowTitle();

// Writes Internet Explorer's saved proxy settings back; 1 when they are back (now or
// before), 0 when there were none or they could not be written.
int RestoreSavedSettings();

}  // namespace adsentrybho
