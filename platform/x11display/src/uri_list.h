// The list of dropped files that other programs hand over in a drag (the text/uri-list of
// the freedesktop drag-and-drop protocol): one URI a line, lines ending in CR LF (a bare LF is
// taken too), lines starting with '#' being comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::x11display {

// The host paths of the list's file URIs, in the list's order: "file:///path",
// "file://localhost/path" or "file://<localHost>/path" and "file:/path", with their "%XX"
// escapes decoded. A URI of another scheme or host, with a query or fragment, a control
// character, a bad escape or an escaped zero byte, or a path that is not absolute names no file
// here and is passed over.
std::vector<std::string> readUriList(std::string_view list, std::string_view localHost);

}  // namespace platform::x11display
