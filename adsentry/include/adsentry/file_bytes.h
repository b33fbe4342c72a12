// Whole files of the machine: read into memory with a bound on their size, and replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace adsentry {

enum class ReadResult { Read, Unreadable, TooLarge };

// Reads the file (a path in the system's syntax) whole into `bytes`; `bytes` is left alone
// unless the result is Read. Files larger than `limit` bytes are not read.
ReadResult ReadFileBytes(const std::string& file, std::size_t limit, std::string& bytes);

// Replaces the file (a path in the system's syntax) with `bytes` through a temporary file in
// its folder, so a reader sees the old or the new file whole. Returns the reason of a
// failure (the old file is then as it was), empty on success.
std::string ReplaceFileBytes(const std::string& file, std::string_view bytes);

}  // namespace adsentry
