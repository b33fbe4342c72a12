// Escape sequences that keep a text on one line of a text file or message: a backslash
// followed by a letter or digits stands for a character that would break the line or the
// quoting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// Which characters appendEscaped writes as escape sequences. Both write a backslash as "\\",
// a tab as "\t", a line feed as "\n" and a carriage return as "\r".
enum class Escapes {
    LineBreaks,  // those four only
    // Also a double quote as "\"", a zero byte as "\0" and every other byte outside printable
    // ASCII as "\x" with two lower-case hexadecimal digits: for a text in double quotes.
    Quoted,
};

void appendEscaped(std::string& out, std::string_view text, Escapes which);
std::string escaped(std::string_view text, Escapes which);

// One escape sequence read back: the character it stands for, and how many characters after
// the backslash it took (0 when they start none of the sequences appendEscaped writes).
struct Unescaped {
    char character = 0;
    std::size_t length = 0;
};
// `rest` is what follows a backslash.
Unescaped unescapeOne(std::string_view rest);

// The text with its escape sequences read back; a backslash that starts none stays as it is.
std::string unescaped(std::string_view text);

}  // namespace platform::text
