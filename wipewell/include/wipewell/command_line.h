// The shredder's command-line grammar.
//
// Quoted form, used when the line holds a double quote anywhere: each token is the text
// between an opening quote and the next quote (blanks inside belong to it); text between a
// closing quote and the next opening quote is ignored; an opening quote with nothing after
// it ends the line, and one with text but no closing quote takes the rest of the line.
// Blank-separated form otherwise: tokens are the runs of characters other than the blank.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wipewell {

// Hands every token of `line` to `handle` in order; stops and returns false when `handle`
// returns false.
bool SplitCommandLineTokens(std::string_view line,
                            const std::function<bool(std::string_view)>& handle);

// All tokens of a line.
std::vector<std::string> CommandLineTokens(std::string_view line);

// The number after a switch letter, read as the C library reads a decimal number: leading
// blanks skipped, an optional sign, digits up to the first other character, 0 without any;
// held within the range of an int.
int SwitchNumber(std::string_view text);

}  // namespace wipewell
