// The lines of a hosts file as the popup blocker reads them: each line's host name, and
// whether some host name carries the proxy's alias.
#pragma once

#include <cstddef>
#include <string_view>

namespace adsentry {

// Lines are cut after this many characters; host names after kMaxHostName.
inline constexpr std::size_t kMaxHostsLine = 519;
inline constexpr std::size_t kMaxHostName = 255;

// The host name of one line (carriage returns already dropped): the second field, up to the
// first character at or below the space, at most kMaxHostName characters; empty when the line
// has none (a comment line, a first field running into "#", a line of one field).
std::string_view HostNameOfLine(std::string_view line);

// Whether some line of a hosts text names a host whose name contains `alias`, without case.
// A line ends at a line feed or at the end of the text; carriage returns are dropped.
bool HostsTextContainsAlias(std::string_view text, std::string_view alias);

}  // namespace adsentry
