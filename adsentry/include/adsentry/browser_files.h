// The browsers' settings files as the configuration reads and rewrites them: whole, with a
// bound on their size, and replaced through a temporary file in their folder so that a
// browser never reads half a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace adsentry {

// The largest settings file the configuration reads.
inline constexpr std::size_t kBrowserFileLimit = 16 * 1024 * 1024;

// Reads a file (a path in the system's syntax) whole; false when it cannot be opened or read
// or is larger than kBrowserFileLimit.
bool ReadBrowserFile(const std::string& path, std::string& bytes);

// Whether a search for the exact path finds an entry (a file or a folder).
bool BrowserFileExists(const std::string& path);

// Why the file could not be replaced now (see ReplaceBrowserFile); empty when it could.
std::string BrowserFileUnwritable(const std::string& path);

// Replaces or creates the file with `bytes`, keeping its attributes. A read-only file, a file
// that another program holds without sharing its writing, or a folder that cannot take the
// new file is refused: the file stays as it was and the reason comes back. Empty on success.
std::string ReplaceBrowserFile(const std::string& path, std::string_view bytes);

}  // namespace adsentry
