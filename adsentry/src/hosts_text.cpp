#include "adsentry/hosts_text.h"

#include <string>

#include "platform/text.h"

namespace adsentry {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.empty()) {
        return true;
    }
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < part.size() && platform::text::lower(text[at + i]) == platform::text::lower(part[i])) {
            ++i;
        }
        if (i == part.size()) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view HostNameOfLine(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    while (at < line.size() && !IsBlank(line[at]) && line[at] != '#') {
        ++at;
    }
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    if (at == line.size() || line[at] == '#') {
        return {};
    }
    std::size_t end = at;
    while (end < line.size() && end - at < kMaxHostName &&
           static_cast<unsigned char>(line[end]) > ' ') {
        ++end;
    }
    return line.substr(at, end - at);
}

bool HostsTextContainsAlias(std::string_view text, std::string_view alias) {
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        line.clear();
        for (std::size_t i = at; i < end && line.size() < kMaxHostsLine; ++i) {
            if (text[i] != '\r') {
                line += text[i];
            }
        }
        if (ContainsNoCase(HostNameOfLine(line), alias)) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

}  // namespace adsentry
