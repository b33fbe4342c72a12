#include "browser_registry.h"

namespace adsentry {

namespace reg = platform::registry;

std::optional<std::string> ReadPathValue(const reg::Key& key, std::string_view name) {
    char buffer[260];
    std::uint32_t size = sizeof buffer;
    if (key.queryValue(name, nullptr, buffer, &size) != reg::Status::Success) {
        return std::nullopt;
    }
    const std::string_view text(buffer, size);
    return std::string(text.substr(0, text.find('\0')));
}

}  // namespace adsentry
