// The handler's self-registration: its class, its place in the context menus of files and
// folders, and its approval on NT-family systems.
#pragma once

#include <string>

#include "platform/com.h"

namespace wipewellmenu {

// Writes the registration for the library file `library` (its full path); SELFREG_E_CLASS
// when a key or value cannot be written.
platform::com::HResult RegisterServer(const std::string& library);
// Removes it again; SELFREG_E_CLASS when one of the keys cannot be deleted.
platform::com::HResult UnregisterServer();

}  // namespace wipewellmenu
