// Feeds arbitrary bytes to the console's view of a document the shell opens (the first byte
// says whether the file holds more before them). Whatever the bytes, what is shown holds no
// control character but line ends and tabs, is UTF-8 without C1 controls, ends with a line
// end, and has at most the lines a view shows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// Checks that `text` is what a terminal shows as text; returns its line ends.
std::size_t CheckShown(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            Check(c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7F));
            lines += c == '\n';
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        Check(c >= 0xC2 && c <= 0xF4 && i + length <= text.size());
        char32_t code = c & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            Check((next & 0xC0u) == 0x80u);
            code = (code << 6) | (next & 0x3Fu);
        }
        Check(code > 0x9F && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
        i += length;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const platform::console::DocumentView view = platform::console::viewOf(bytes, (data[0] & 1) != 0);
    Check(!view.binary || view.text.empty());
    Check(CheckShown(view.text) <= platform::console::kShownLines);
    Check(view.text.empty() || view.text.back() == '\n');
    CheckShown(platform::console::printable(bytes));
    return 0;
}
