// Text conversions of the shell-link format: UTF-8 on our side, Windows-1252 and UTF-16LE
// in the files.
#pragma once

#include <string>
#include <string_view>

namespace platform::shell::text {

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined map to the
// control characters of the same number, as the system maps them.
std::string ansiToUtf8(std::string_view ansi);
// UTF-8 to Windows-1252; a character the code page cannot hold becomes '?'.
std::string utf8ToAnsi(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);
// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);

}  // namespace platform::shell::text
