// Feeds arbitrary bytes to the shortcut (shell link) reader. A shortcut that reads is written
// again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell_link.h"

namespace shell = platform::shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<shell::Shortcut> shortcut = shell::decodeShortcut(bytes);
    if (!shortcut) {
        return 0;
    }
    std::optional<std::string> written = shell::encodeShortcut(*shortcut, shell::LinkVolume{});
    if (written && shell::decodeShortcut(*written) != shortcut) {
        __builtin_trap();
    }
    return 0;
}
