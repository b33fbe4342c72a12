// Registry reads of the browser proxy configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace adsentry {

// A text value read into a buffer of 260 bytes, up to its first zero; empty when it cannot
// be read (missing, or longer than the buffer).
std::optional<std::string> ReadPathValue(const platform::registry::Key& key, std::string_view name);

}  // namespace adsentry
