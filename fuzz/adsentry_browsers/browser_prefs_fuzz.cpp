// Mozilla's prefs.js and user.js lines and its registry of profiles, as the browser proxy
// configuration reads and edits them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "adsentry/browser_prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A form feed splits the input into a prefs.js and a user.js.
    const std::size_t split = bytes.find('\f');
    const std::string_view prefs = bytes.substr(0, split);
    const std::string_view user = split == std::string_view::npos ? std::string_view{}
                                                                    : bytes.substr(split + 1);
    const bool before = adsentry::ProfilePointsAtBlocker(prefs, user);
    (void)before;
    if (auto without = adsentry::WithoutFirstProxyLine(prefs)) {
        if (without->size() >= prefs.size()) {
            __builtin_trap();  // a line was taken out
        }
    }
    // user.js with the set lines makes the profile point at the blocker, whatever prefs.js
    // holds; with the reset lines it never does.
    const std::string set =
        adsentry::WithProxyLines(user, adsentry::NetscapeSetLines("QuorvaneRevarIzivar", "8100"));
    if (!adsentry::ProfilePointsAtBlocker(prefs, set)) {
        __builtin_trap();
    }
    if (adsentry::ProfilePointsAtBlocker(prefs,
                                         adsentry::WithProxyLines(set, adsentry::NetscapeResetLines()))) {
        __builtin_trap();
    }
    for (const std::string& path : adsentry::RegistryDatDirectories(bytes)) {
        if (path.size() > 259) {
            __builtin_trap();
        }
    }
    return 0;
}
