#include "wipewell/command_line.h"

#include <climits>
#include <cstdint>

namespace wipewell {

bool SplitCommandLineTokens(std::string_view line,
                            const std::function<bool(std::string_view)>& handle) {
    if (line.find('"') != std::string_view::npos) {
        std::size_t at = 0;
        while (true) {
            std::size_t open = line.find('"', at);
            if (open == std::string_view::npos || open + 1 >= line.size()) {
                return true;
            }
            std::size_t close = line.find('"', open + 1);
            if (close == std::string_view::npos) {
                return handle(line.substr(open + 1));
            }
            if (!handle(line.substr(open + 1, close - open - 1))) {
                return false;
            }
            at = close + 1;
        }
    }
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        if (!handle(line.substr(at, end - at))) {
            return false;
        }
        at = end;
    }
    return true;
}

std::vector<std::string> CommandLineTokens(std::string_view line) {
    std::vector<std::string> tokens;
    SplitCommandLineTokens(line, [&](std::string_view token) {
        tokens.emplace_back(token);
        return true;
    });
    return tokens;
}

int SwitchNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) {
            value = static_cast<std::int64_t>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace wipewell
