// The URL cache index reader: any bytes give a clear refusal or entries that write back to
// the same text and read again to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/url_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::inet::CacheEntry> entries;
    std::string error;
    if (!platform::inet::parseCacheIndex(text, entries, error)) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::string written = platform::inet::formatCacheIndex(entries);
    std::vector<platform::inet::CacheEntry> again;
    if (!platform::inet::parseCacheIndex(written, again, error) || again != entries) {
        std::abort();
    }
    return 0;
}
