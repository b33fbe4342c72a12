// Entry files: SaveProf.pro and the user's profiles. A text file of six lines per entry
// (TaskName, Status, LoadFrom, User, When, Location), lines ended by CR LF, no header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bootlister/startup_entry.h"

namespace bootlister {

// The outcome of reading or writing an entry file: empty on success, else a message that
// names the file. `missing` tells a file that does not exist from one that cannot be read.
struct FileResult {
    std::string problem;
    bool missing = false;

    explicit operator bool() const { return problem.empty(); }
};

// The text of entries 0 to count - 1: six lines each, ended by CR LF.
std::string EntryFileText(const std::vector<StartupEntry>& entries, std::size_t count);
// The entries of an entry file's text: six lines each (CR LF, LF or CR), in order; the last
// entry has empty texts for the lines that are missing.
std::vector<StartupEntry> ParseEntryFile(std::string_view bytes);

// Writes entries 0 to count - 1 (at most the entries there are), replacing the file
// atomically. An empty path writes nothing. Refused, with the file left as it was: an entry
// with a line break in a text (the file could not give it back), a read-only file, a
// missing folder.
FileResult WriteEntryFile(const std::vector<StartupEntry>& entries, std::string_view path,
                          std::size_t count);

// Reads every entry of the file, in order. An entry whose lines run out before its sixth
// has empty texts for the rest, and the reading ends there. Lines may end in CR LF, LF or
// CR. A file that does not exist, cannot be read or is not text gives no entries.
FileResult ReadEntryFile(std::string_view path, std::vector<StartupEntry>& entries);

// Deletes an entry file even when it is read-only; a file that is not there is no failure.
FileResult DeleteEntryFile(std::string_view path);

}  // namespace bootlister
