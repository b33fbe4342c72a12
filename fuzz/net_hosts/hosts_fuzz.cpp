// Feeds arbitrary bytes to the machine's hosts-file reader as a whole file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/hosts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [name, address] : platform::net::parseHostsText(text)) {
        (void)address;
        if (name.empty() || name.size() > platform::net::kMaxHostsName ||
            name.find_first_of(" \t#\r\n") != std::string::npos) {
            __builtin_trap();
        }
    }
    return 0;
}
