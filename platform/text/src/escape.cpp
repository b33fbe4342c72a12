// Escape sequences of texts kept on one line.
#include "platform/text_escape.h"

#include <algorithm>
#include <charconv>

namespace platform::text {

void appendEscaped(std::string& out, std::string_view text, Escapes which) {
    static const char kHex[] = "0123456789abcdef";
    const bool quoted = which == Escapes::Quoted;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += quoted ? "\\\"" : "\"";
                break;
            case '\0':
                if (quoted) {
                    out += "\\0";
                } else {
                    out += ch;
                }
                break;
            default:
                if (!quoted || (c >= 0x20 && c < 0x7f)) {
                    out += ch;
                } else {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                }
        }
    }
}

std::string escaped(std::string_view text, Escapes which) {
    std::string out;
    appendEscaped(out, text, which);
    return out;
}

Unescaped unescapeOne(std::string_view rest) {
    if (rest.empty()) {
        return {};
    }
    switch (rest[0]) {
        case '\\':
            return {'\\', 1};
        case '"':
            return {'"', 1};
        case '0':
            return {'\0', 1};
        case 't':
            return {'\t', 1};
        case 'n':
            return {'\n', 1};
        case 'r':
            return {'\r', 1};
        case 'x': {
            // Exactly two hexadecimal digits.
            unsigned char value = 0;
            const char* digits = rest.data() + 1;
            const char* end = rest.data() + std::min<std::size_t>(rest.size(), 3);
            const auto [stop, error] = std::from_chars(digits, end, value, 16);
            if (end - digits != 2 || error != std::errc() || stop != end) {
                return {};
            }
            return {static_cast<char>(value), 3};
        }
        default:
            return {};
    }
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            const Unescaped one = unescapeOne(text.substr(i + 1));
            if (one.length > 0) {
                out += one.character;
                i += one.length;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace platform::text
