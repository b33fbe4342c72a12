// Host file names for names of the system (users, mutexes) that may hold any byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// The value of a hexadecimal digit of either case; -1 for any other character.
inline int hexDigit(char h) {
    if (h >= '0' && h <= '9') {
        return h - '0';
    }
    if (h >= 'A' && h <= 'F') {
        return h - 'A' + 10;
    }
    if (h >= 'a' && h <= 'f') {
        return h - 'a' + 10;
    }
    return -1;
}

// Letters, digits, '-', '_' and a '.' that does not lead are kept; every other byte is
// written as %XX, so the name can neither leave its folder nor hide.
inline std::string escapeFileName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The name escapeFileName was given; empty when `escaped` is no such file name.
inline std::optional<std::string> unescapeFileName(std::string_view escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            out += escaped[i];
            continue;
        }
        int hi = i + 2 < escaped.size() ? hexDigit(escaped[i + 1]) : -1;
        int lo = i + 2 < escaped.size() ? hexDigit(escaped[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

}  // namespace platform::detail
