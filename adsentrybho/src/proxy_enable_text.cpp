#include "adsentrybho/adsentrybho.h"

#include <cctype>

namespace adsentrybho {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads one hexadecimal number as the C library's scanning does: blanks, a sign and "0x" may
// come first. False when no digit follows.
bool readHex(std::string_view text, std::size_t& at, std::uint32_t& value) {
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
        hexValue(text[p + 2]) >= 0) {
        p += 2;
    }
    if (p >= text.size() || hexValue(text[p]) < 0) {
        return false;
    }
    value = 0;
    while (p < text.size() && hexValue(text[p]) >= 0) {
        value = (value << 4) | static_cast<std::uint32_t>(hexValue(text[p]));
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
    while (at < text.size() && readHex(text, at, value)) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        if (at < text.size()) {
            ++at;  // the separator
        }
    }
    return bytes;
}

}  // namespace adsentrybho
