#include "wipewell/texts.h"

#include <cstdio>

#include "platform/profile.h"

namespace wipewell {

std::string LanguageFilePath(std::string_view programFolder, std::string_view language) {
    std::string path(programFolder);
    path += "\\Lang\\";
    path += language;
    path += ".ini";
    return path;
}

std::string ReadLanguageText(std::string_view file, std::string_view key,
                             std::string_view defaultText, std::size_t bufferSize) {
    return platform::profile::readString(file, kLanguageSection, key, defaultText, bufferSize);
}

std::string HashToLineFeed(std::string text) {
    for (char& c : text) {
        if (c == '#') {
            c = '\n';
        }
    }
    return text;
}

std::string FillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string_view, std::string>>& values) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            if (!placeholder.empty() && text.substr(at, placeholder.size()) == placeholder) {
                out += value;
                at += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[at++];
        }
    }
    return out;
}

std::string WithoutControlCharacters(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        }
    }
    return out;
}

std::string ErrorCodeHex(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", code);
    return text;
}

}  // namespace wipewell
