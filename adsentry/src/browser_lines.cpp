/*
 * Cuts a settings text into lines and finds its line end. The pieces are views into the caller's
 * text, which must outlive them.
 */
#include "browser_lines.h"

namespace adsentry {

// "a\r\nb" gives "a" with "\r\n" and "b" with an empty end. An empty text gives no lines, and a
// final line feed adds no empty line after it.
std::vector<TextLine> SplitLines(std::string_view text) {
    std::vector<TextLine> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t feed = text.find('\n', from);
        if (feed == std::string_view::npos) {
            lines.push_back({text.substr(from), {}});
            break;
        }
        std::size_t contentEnd = feed;
        if (contentEnd > from && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        lines.push_back({text.substr(from, contentEnd - from),
                         text.substr(contentEnd, feed + 1 - contentEnd)});
        from = feed + 1;
    }
    return lines;
}

std::string_view LineEndOf(std::string_view text) {
    const std::size_t feed = text.find('\n');
    if (feed != std::string_view::npos && (feed == 0 || text[feed - 1] != '\r')) {
        return "\n";
    }
    return "\r\n";
}

}  // namespace adsentry
