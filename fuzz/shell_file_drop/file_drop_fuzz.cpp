// The file-drop block a context-menu handler reads from the shell's data object: every path
// it yields lies within the block, and a block it wrote reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/shell_file_drop.h"

namespace shell_ext = platform::shell_ext;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const shell_ext::FileDropReader reader(std::span<const std::uint8_t>(data, size));
    std::vector<std::string> paths;
    for (std::size_t i = 0; i <= reader.count(); ++i) {
        if (auto path = reader.path(i, 259)) {
            if (path->empty() || path->size() > 3 * 259) {
                std::abort();
            }
            paths.push_back(*path);
        }
    }
    // Paths of 8-bit text without zero bytes come back unchanged from a block written anew.
    const auto block = shell_ext::encodeFileDrop(paths, false);
    const shell_ext::FileDropReader again(block);
    if (again.count() != paths.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (again.path(i, 3 * 259) != paths[i]) {
            std::abort();
        }
    }
    return 0;
}
