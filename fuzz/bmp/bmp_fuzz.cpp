// Feeds arbitrary bytes to the BMP reader. A bitmap that reads is written and read again and
// must come back pixel for pixel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/draw.h"

namespace draw = platform::draw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<draw::Bitmap> bitmap = draw::readBmp(bytes);
    if (!bitmap) {
        return 0;
    }
    std::optional<draw::Bitmap> again = draw::readBmp(draw::writeBmp(*bitmap));
    if (!again || again->width() != bitmap->width() || again->height() != bitmap->height() ||
        again->pixels() != bitmap->pixels()) {
        __builtin_trap();
    }
    return 0;
}
