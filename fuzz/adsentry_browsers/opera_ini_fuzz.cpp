// Opera's opera6.ini as the browser proxy configuration edits it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "adsentry/browser_opera_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view ini(reinterpret_cast<const char*>(data), size);
    adsentry::OperaIniPointsAtBlocker(ini);
    const std::string set = adsentry::OperaIniWithProxy(ini, "QuorvaneRevarIzivar", "8100");
    // Setting twice changes nothing more: one [Proxy] section, whatever the line ends.
    if (adsentry::OperaIniWithProxy(set, "QuorvaneRevarIzivar", "8100") != set) {
        __builtin_trap();
    }
    const std::string reset = adsentry::OperaIniWithoutProxy(set);
    if (adsentry::OperaIniWithoutProxy(reset) != reset) {
        __builtin_trap();
    }
    return 0;
}
