// Folder, file and text-line utilities of the anonymous surfer: emptying folders, listing
// sub-folders, the user's profile folder, existence tests, and reading and editing files
// made of key lines in sections (browser preference files, ini-style files, language
// files) line by line, without any ini-file interface.
//
// A line file is read as lines without their line ends. A section runs from a line equal
// (without case) to the section name, such as "[Proxy]", to the next line that begins with
// the section prefix (such as "[") and is not that header; an empty section name makes the
// whole file one section. Comment lines begin with the comment prefix ("//", ";"); key
// lines begin with a key prefix, compared without case over the prefix's length. An edit
// rewrites the whole file with CR LF after every line and replaces it atomically.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veilproxy {

// Deletes every file and sub-folder of `folder` that matches `pattern` ("*.*": all of
// them), at once and for good. Entries that cannot be deleted stay. Nothing is deleted
// when folder + "\" + pattern is longer than 258 characters.
void EmptyFolder(std::string_view folder, std::string_view pattern);

// The text before the last "\" (or, without one, the last "/"), the path's last character
// not counted, so a trailing separator changes nothing; empty when there is neither.
std::string GetParentPath(std::string_view path);

// The parent of the user's desktop folder: the profile folder, or the Windows folder on
// systems without per-user profiles.
std::string GetUserProfileFolder();

// The names of the folders in `folder` (without "." and ".."); empty when it cannot be
// entered.
void ListSubfolders(std::string_view folder, std::vector<std::string>& names);

bool FolderExists(std::string_view path);

// False only when opening the file for reading fails because the file or its path is not
// found; any other outcome (opened, access denied, in use) counts as existing.
bool FileExists(std::string_view path);

// False when `text` is shorter than `prefix`; otherwise whether it begins with `prefix`,
// without case.
bool StartsWithNoCase(std::string_view prefix, std::string_view text);

// Trims the line, takes the blanks from around its first "=" (when that has text on both
// sides), and in lines not beginning with "[" removes blanks next to a ",".
void NormalizeIniLine(std::string& line);

// Collects the key lines of a section into `lines` (normalised when asked): lines
// beginning with `keyPrefix` (every line when it is empty), except those equal to
// `excludeLine` (without case), skipping comment lines. Nothing when the file cannot be
// read.
void FindLinesInSection(std::string_view file, std::string_view section,
                        std::string_view sectionPrefix, std::string_view keyPrefix,
                        std::string_view excludeLine, std::string_view commentPrefix,
                        std::vector<std::string>& lines, bool normalise);

// The outcome of an edit. A file that cannot be opened for reading is left alone and is
// no error; a file that cannot be replaced (read-only, in use, a full disk) stays as it
// was and `error` says why, naming the file.
struct EditResult {
    bool rewritten = false;
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

// Replaces the first line of the section that equals `oldLine` (without case; compared
// normalised when asked) by `newLine`. The file is rewritten even without a match.
EditResult ReplaceLineInSection(std::string_view file, std::string_view section,
                                std::string_view sectionPrefix, std::string_view commentPrefix,
                                std::string_view oldLine, std::string_view newLine, bool normalise);

// Puts `newLine` directly after the section's header (after comment lines that follow
// it), or at the end of a file when no section is given. A file without the section is
// rewritten unchanged; when the header is the file's last line but comments, the new line
// goes at the end.
EditResult InsertLineInSection(std::string_view file, std::string_view section,
                               std::string_view sectionPrefix, std::string_view commentPrefix,
                               std::string_view newLine, bool normalise);

std::string IntToString(int number);
// The decimal number at the start of the text (leading blanks and a sign allowed; 0 when
// there are no digits; held to the range of int).
int StringToInt(std::string_view text);

}  // namespace veilproxy
