// Internet Explorer's per-connection records, as the internet layer reads and rewrites them
// and the browser proxy configuration examines them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adsentry/browser_ie.h"
#include "platform/inet_connections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    adsentry::ConnectionValuePointsAtBlocker(bytes);
    if (auto record = platform::inet::parseConnectionRecord(bytes)) {
        // A record that was read is written back byte for byte.
        if (platform::inet::formatConnectionRecord(*record) != bytes) {
            __builtin_trap();
        }
    }
    return 0;
}
