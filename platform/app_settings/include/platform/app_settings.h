// The per-user settings store of the form runtime: texts kept by application, section and
// key, in the registry under
//   HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>
// one string value per key, as that runtime keeps them.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace platform::app_settings {

// The key of the settings of an application's section, below HKEY_CURRENT_USER.
std::string keyPath(std::string_view application, std::string_view section);

// The text stored under the key, or `fallback` when the application, section or key has
// none (or the names are not usable).
std::string read(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view fallback = {});

// Stores the text, creating the application's and the section's keys as needed. Empty
// names and names holding a backslash are refused with InvalidParameter.
registry::Status write(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view value);

}  // namespace platform::app_settings
