// Feeds arbitrary bytes to the registry hive reader. Nothing may crash, recurse without bound
// or run long; a hive that reads is written and read again, and must come back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "registry_hive.h"

namespace detail = platform::registry::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    detail::HiveLimits limits;
    limits.maxKeys = 4096;
    limits.maxValues = 4096;
    detail::Node root;
    if (!detail::parseHive(text, "HKEY_LOCAL_MACHINE", root, limits).empty()) {
        return 0;
    }
    const std::string written = detail::serializeHive(root, "HKEY_LOCAL_MACHINE");
    detail::Node again;
    if (!detail::parseHive(written, "HKEY_LOCAL_MACHINE", again, limits).empty() ||
        detail::serializeHive(again, "HKEY_LOCAL_MACHINE") != written) {
        __builtin_trap();
    }
    return 0;
}
