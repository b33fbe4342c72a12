// INFO2 as the shell reads it; what it parsed must come back the same after writing.
#include <cstdint>
#include <string_view>

#include "platform/shell_info2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<platform::shell::Info2> info = platform::shell::parseInfo2(bytes);
    if (!info) {
        return 0;
    }
    std::optional<platform::shell::Info2> again =
        platform::shell::parseInfo2(platform::shell::serializeInfo2(*info));
    if (!again || again->records.size() != info->records.size() ||
        again->nextIndex != info->nextIndex) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < info->records.size(); ++i) {
        if (again->records[i].originalPath != info->records[i].originalPath ||
            again->records[i].size != info->records[i].size) {
            __builtin_trap();
        }
    }
    return 0;
}
