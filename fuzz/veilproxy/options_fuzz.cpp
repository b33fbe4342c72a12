// Feeds arbitrary bytes to the reader of Options.opt. It must refuse or accept without
// crashing, reading out of bounds or allocating beyond what the bytes can hold, and what it
// accepts must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veilproxy/options_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    veilproxy::COptions options;
    std::vector<veilproxy::SiteRecord> sites;
    std::string error;
    if (veilproxy::DecodeOptions(bytes, options, sites, error)) {
        // The user-info choice is held three times but stored once, and a length may be
        // written in a longer form than needed: compare what decodes, not the bytes.
        veilproxy::COptions again;
        std::vector<veilproxy::SiteRecord> sitesAgain;
        if (!veilproxy::DecodeOptions(veilproxy::EncodeOptions(options, sites), again, sitesAgain,
                                      error) ||
            !(again == options) || sitesAgain != sites) {
            __builtin_trap();
        }
    }
    return 0;
}
