// The ProxyEnable text of the installer's Browser.ini, as the browser helper object reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adsentrybho/adsentrybho.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // At most one byte for each number and its separator.
    if (adsentrybho::ParseProxyEnableText(text).size() > (size + 1) / 2) {
        __builtin_trap();
    }
    return 0;
}
