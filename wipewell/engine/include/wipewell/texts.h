// Language texts of the shredder and the filling of their placeholders.
//
// Every user-visible text is looked up by a decimal key in the language file
// <program folder>\Lang\<Language>.ini, section "Grellon Language Pack"; the English text
// at the call site is the default whenever the file or the key is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wipewell {

inline constexpr std::string_view kLanguageSection = "Grellon Language Pack";

// "<folder>\Lang\<language>.ini".
std::string LanguageFilePath(std::string_view programFolder, std::string_view language);

// The entry read into a buffer of `bufferSize` characters (cut to bufferSize - 1), the
// default when the file, section or key is missing; taken as it stands.
std::string ReadLanguageText(std::string_view file, std::string_view key,
                             std::string_view defaultText, std::size_t bufferSize);

// Every "#" turned into a line feed.
std::string HashToLineFeed(std::string text);

// Replaces every placeholder ("%s", "%u", ...) by its value in one pass over the template:
// an inserted value is never scanned again, so a value holding "%u" stays as it is.
std::string FillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string_view, std::string>>& values);

// An error code as the messages show it: eight upper-case hexadecimal digits.
std::string ErrorCodeHex(std::uint32_t code);

// The text with every control character (below 0x20, and 0x7F) left out.
std::string WithoutControlCharacters(std::string_view text);

}  // namespace wipewell
