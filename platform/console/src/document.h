// A document the shell opens, shown on the console as a viewer shows it: its text, or the end
// of a long one with where the whole file is.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace platform::console {

// At most the last kShownLines lines of a document, out of its last kShownBytes bytes, are
// shown.
inline constexpr std::size_t kShownBytes = 64 * 1024;
inline constexpr std::size_t kShownLines = 200;

// Text as a terminal shows it and cannot be steered by: CR LF and a lone CR end a line; tabs
// stay; other control characters, bytes that are not UTF-8 and the C1 controls become '?'.
std::string printable(std::string_view bytes);

struct DocumentView {
    std::string text;     // printable, ending with a line end (empty for an empty document)
    bool cut = false;     // only the end is shown
    bool binary = false;  // not text: nothing is shown
};

// What is shown of a document whose end is `tail`; `startCut` when the file holds more before
// it (its first line is then a part of a line and is left out).
DocumentView viewOf(std::string_view tail, bool startCut);

// Shows the document `path` (the machine's name for it) read from `file`; false when it could
// not be read.
bool showDocument(std::ostream& out, const std::string& path, const std::filesystem::path& file);

}  // namespace platform::console
