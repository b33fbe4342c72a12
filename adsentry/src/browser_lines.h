// Lines of a browser's text settings file, each with the line end it had, so that an edit
// keeps every byte it does not change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace adsentry {

struct TextLine {
    std::string_view content;  // without its line end
    std::string_view end;      // "\r\n", "\n", or "" for a last line without one
};

// Splits at line feeds; a carriage return before a line feed belongs to the line end.
std::vector<TextLine> SplitLines(std::string_view text);

// The line end the file uses: that of its first line, CR LF for a file without any.
std::string_view LineEndOf(std::string_view text);

}  // namespace adsentry
