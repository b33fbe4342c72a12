// The text form of ini files, shared by machine.ini and the profile module: a file is kept
// as its lines, so a rewrite changes only the lines it means to and keeps comments, blank
// lines, unknown lines and the file's line ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

struct Line {
    enum class Kind { Blank, Comment, Section, Entry, Other };
    Kind kind = Kind::Blank;
    std::string raw;    // the line as read, without its line end
    std::string name;   // section name (without brackets) or key, trimmed
    std::string value;  // value of an entry, trimmed
    bool hasEquals = false;
};

struct Document {
    std::vector<Line> lines;
    bool crlf = true;          // line end of new lines and of the whole file when written
    bool bom = false;          // the file began with a UTF-8 byte-order mark
    bool finalNewline = true;  // the last line had a line end
};

// Splits the bytes into lines (CR LF, LF or a lone CR end a line) and classifies each:
// "[name]" a section, ";..." a comment, "key = value" an entry, a non-blank line without
// "=" an entry with an empty value (`hasEquals` false).
Document parse(std::string_view bytes);

// Classifies one line the way parse() does.
Line classify(std::string raw);

// The file's bytes again.
std::string render(const Document& document);

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Index of the first header of `section` (compared without case); npos when absent.
std::size_t findSection(const Document& document, std::string_view section);
// Index of the line that ends the section whose header is at `header` (the next header,
// or lines.size()).
std::size_t sectionEnd(const Document& document, std::size_t header);
// Index of the first entry `key` in the section whose header is at `header`; npos when
// absent.
std::size_t findKey(const Document& document, std::size_t header, std::string_view key);

}  // namespace platform::ini
