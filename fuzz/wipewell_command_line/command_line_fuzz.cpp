// Feeds arbitrary bytes to the shredder's command-line grammar: the tokens of a line and the
// numbers after its switches. Every token must be a part of the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wipewell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    wipewell::SplitCommandLineTokens(line, [&](std::string_view token) {
        if (token.data() < line.data() || token.data() + token.size() > line.data() + line.size()) {
            __builtin_trap();
        }
        total += token.size();
        if (token.size() >= 2 && token[0] == '/') {
            wipewell::SwitchNumber(token.substr(2));
        }
        return true;
    });
    if (total > line.size()) {
        __builtin_trap();
    }
    wipewell::SwitchNumber(line);
    return 0;
}
