#include "uri_list.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/text.h"

namespace platform::x11display {

namespace {

// The path a file URI names, decoded; nothing when it names no file of this machine.
std::optional<std::string> filePath(std::string_view uri, std::string_view localHost) {
    constexpr std::string_view kScheme = "file:";
    if (!text::startsWithNoCase(uri, kScheme)) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !text::equalNoCase(host, "localhost") &&
            (localHost.empty() || !text::equalNoCase(host, localHost))) {
            return std::nullopt;
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // No control character stands in a URI as it is (a zero byte least of all), and a query or
    // a fragment names no file.
    const bool control = std::any_of(rest.begin(), rest.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (!rest.starts_with('/') || control || rest.find_first_of("?#") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Exactly two hexadecimal digits, for any byte but zero.
        unsigned char value = 0;
        const char* digits = rest.data() + i + 1;
        const char* end = rest.data() + std::min(rest.size(), i + 3);
        const auto [stop, error] = std::from_chars(digits, end, value, 16);
        if (end - digits != 2 || error != std::errc() || stop != end || value == 0) {
            return std::nullopt;
        }
        path += static_cast<char>(value);
        i += 2;
    }
    return path;
}

}  // namespace

std::vector<std::string> readUriList(std::string_view list, std::string_view localHost) {
    std::vector<std::string> paths;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = text::trim(line);
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        if (std::optional<std::string> path = filePath(line, localHost)) {
            paths.push_back(std::move(*path));
        }
    }
    return paths;
}

}  // namespace platform::x11display
