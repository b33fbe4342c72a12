// Opera's settings file opera6.ini as text: the proxy lines the configuration sets, resets
// and looks for. No file access here. Every match is case-sensitive; the first matching line
// anywhere in the file is taken, and lines keep their own line ends.
#pragma once

#include <string>
#include <string_view>

namespace adsentry {

// Points the file at host:port: the first line containing "Use HTTP=" becomes
// "Use HTTP=1", the first containing "HTTP Server" becomes "HTTP Server=host:port"; a file
// without a "[Proxy]" line gets the section appended.
std::string OperaIniWithProxy(std::string_view ini, std::string_view host, std::string_view port);

// Switches the proxy off: "Use HTTP=0", and "HTTP Server" without a value.
std::string OperaIniWithoutProxy(std::string_view ini);

// Some line contains "Use HTTP=1" and some line "HTTP Server=QuorvaneRevarIzivar:8100".
bool OperaIniPointsAtBlocker(std::string_view ini);

}  // namespace adsentry
