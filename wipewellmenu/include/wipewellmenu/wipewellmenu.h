// The shredder's context-menu handler: what the shell and the setup tool see of it.
#pragma once

#include <string_view>

#include "platform/com.h"

namespace wipewellmenu {

// The handler's class, and the name it is registered under.
inline constexpr platform::com::Guid kClassId =
    platform::com::makeGuid("{DB8CE0AC-1851-4270-B9AE-279810FAA2B3}");
inline constexpr std::string_view kHandlerName = "QuorvaneGrellonContextMenu";

// Where the shell finds the approved extensions of NT-family systems (HKEY_LOCAL_MACHINE).
inline constexpr std::string_view kApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

}  // namespace wipewellmenu
