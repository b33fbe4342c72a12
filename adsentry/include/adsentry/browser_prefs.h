// The proxy preferences of a Netscape/Mozilla profile as text: what prefs.js and user.js say,
// and the edits the configuration makes to them. No file access here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adsentry {

// The three lines that point a profile at a proxy (host and port filled in), and the three
// that switch it back to a direct connection.
struct PrefLines {
    std::string http;
    std::string httpPort;
    std::string type;
};
PrefLines NetscapeSetLines(std::string_view host, std::string_view port);
PrefLines NetscapeResetLines();

// The preference a line sets: the quoted name of a line that starts (after blanks) with
// user_pref( or pref(; empty for any other line.
std::optional<std::string_view> PrefNameOf(std::string_view line);

// Whether the browser, reading prefs.js and then user.js (whose lines win), ends up with the
// blocker's three proxy preferences: the last line that sets each of them holds the set line's
// text.
bool ProfilePointsAtBlocker(std::string_view prefsJs, std::string_view userJs);

// prefs.js without its first line that contains `user_pref("network.proxy.http` (an http or
// an http_port line); empty when it has none.
std::optional<std::string> WithoutFirstProxyLine(std::string_view prefsJs);

// user.js with every line that sets one of the three proxy preferences taken out and the
// three lines written at its end (the last one without a line end); every other line stays
// as it was.
std::string WithProxyLines(std::string_view userJs, const PrefLines& lines);

// The profile folders that Mozilla's registry.dat lists: each text that follows the ten
// bytes "directory" and a zero byte, up to its terminating zero, at most 259 characters.
std::vector<std::string> RegistryDatDirectories(std::string_view bytes);

}  // namespace adsentry
