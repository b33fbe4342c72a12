/*
 * Holds the count that keeps the library loaded, and derives its folder from the address of its
 * own code.
 */
#include "library.h"

#include "platform/process.h"

namespace adsentrybho {

std::atomic<std::int32_t> g_lockCount{0};

std::string LibraryFolder() {
    const std::string file =
        platform::process::modulePathOf(reinterpret_cast<const void*>(&LibraryFolder));
    const std::size_t slash = file.rfind('\\');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

}  // namespace adsentrybho
