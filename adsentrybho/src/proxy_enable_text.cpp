#include "adsentrybho/adsentrybho.h"

#include <cctype>

namespace adsentrybho {

namespace {

// The value of a hexadecimal digit, -1 for any other character.
constexpr int (*kHexValue)(char) = platform::com::detail::hexDigit;

// Reads one hexadecimal number as the C library's scanning does: blanks, a sign and "0x" may
// come first. False when no digit follows.
bool ReadHex(std::string_view text, std::size_t& at, std::uint32_t& value) {
    std::size_t p = at;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) {
        ++p;
    }
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p + 2 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
        kHexValue(text[p + 2]) >= 0) {
        p += 2;
    }
    if (p >= text.size() || kHexValue(text[p]) < 0) {
        return false;
    }
    value = 0;
    while (p < text.size() && kHexValue(text[p]) >= 0) {
        value = (value << 4) | static_cast<std::uint32_t>(kHexValue(text[p]));
        ++p;
    }
    if (negative) {
        value = 0u - value;
    }
    at = p;
    return true;
}

}  // namespace

std::string ParseProxyEnableText(std::string_view text) {
    std::string bytes;
    std::size_t at = 0;
    std::uint32_t value = 0;
    while (at < text.size() && ReadHex(text, at, value)) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        if (at < text.size()) {
            ++at;  // the separator
        }
    }
    return bytes;
}

}  // namespace adsentrybho
