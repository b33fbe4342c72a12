// The list of files another program drops on a window (text/uri-list), any bytes: every path
// read is absolute and holds no zero byte, and reading the same list again gives the same paths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "uri_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const auto paths = platform::x11display::readUriList(list, "workstation");
    for (const std::string& path : paths) {
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
            std::abort();
        }
    }
    if (platform::x11display::readUriList(list, "workstation") != paths) {
        std::abort();
    }
    return 0;
}
