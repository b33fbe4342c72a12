// Feeds arbitrary bytes to the hosts reader as a whole hosts file and as single lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adsentry/hosts_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    adsentry::HostsTextContainsAlias(text, "QuorvaneRevarIzivar");
    adsentry::HostsTextContainsAlias(text, "");
    const std::string_view host = adsentry::HostNameOfLine(text);
    const bool inside = host.empty() || (host.data() >= text.data() &&
                                         host.data() + host.size() <= text.data() + text.size());
    if (host.size() > adsentry::kMaxHostName || !inside) {
        __builtin_trap();
    }
    return 0;
}
