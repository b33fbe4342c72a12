// Profile (ini) files: "[Section]" lines and "Key=Value" lines, read with a default and a
// buffer limit, written key by key, listed by sections and keys.
//
// Files are named in the system's syntax ("C:\Program Files\Q\QVINI.ini"); a bare file name
// ("win.ini") lies in the Windows folder. Section and key names are compared without case;
// names and values are read without the blanks around them; CR LF, LF and CR line ends are
// all read. A write rewrites the whole file through platform::replaceFile and keeps every
// other line as it was; a failed write leaves the file as it was and reports why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace platform::profile {

inline constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);

// The outcome of a write: empty on success; otherwise the error and a message that names
// the file.
struct WriteResult {
    std::error_code code;
    std::string message;
    explicit operator bool() const { return !code; }
};

struct Entry {
    std::string key;
    std::string value;
};

// One profile file as read. A missing file reads as an empty one; a file that cannot be
// read, or is not text, reads as empty too and carries an error that names it.
class IniFile {
  public:
    static IniFile read(std::string_view file);
    // A profile file from its text (no file behind it: exists() is false).
    static IniFile fromText(std::string_view bytes);

    bool exists() const { return exists_; }
    const std::error_code& error() const { return error_; }
    const std::string& errorText() const { return errorText_; }

    // The value of the key in the first section of that name; empty when the section or
    // the key is missing (a key that is present with nothing after "=" gives "").
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Section names in file order, each once.
    std::vector<std::string> sections() const;
    // The entries of the first section of that name, in file order.
    std::vector<Entry> entries(std::string_view section) const;

  private:
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        // The first entry of each key, by the key in upper case.
        std::unordered_map<std::string, std::size_t> keys;
    };
    std::vector<Section> sections_;
    // The first section of each name, by its name in upper case.
    std::unordered_map<std::string, std::size_t> index_;
    bool exists_ = false;
    std::error_code error_;
    std::string errorText_;

    const Section* find(std::string_view section) const;
    static std::string foldedName(std::string_view name);
};

// The value, or `defaultValue` when the file, the section or the key is missing; either
// way cut to `bufferSize` - 1 characters (nothing for a buffer size of 0).
std::string readString(std::string_view file, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t bufferSize = kUnlimited);

// The decimal number at the start of the value (blanks and a sign allowed; 0 when there is
// none), or `defaultValue` when the file, the section or the key is missing.
int readInt(std::string_view file, std::string_view section, std::string_view key,
            int defaultValue);

std::vector<std::string> sectionNames(std::string_view file);
std::vector<std::string> keyNames(std::string_view file, std::string_view section);
std::vector<Entry> sectionEntries(std::string_view file, std::string_view section);

// Sets the key, creating the file, the section (at the end of the file) and the key (after
// the section's last entry) as needed. Refused: a read-only file, a missing folder, a file
// that is not text, and names or values that would break the file's lines (a line end in
// any of them, "]" in a section name, "=" in a key, a key starting with "[" or ";").
WriteResult writeString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value);
// Removes the key's line / the section with its lines. Nothing to remove is a success.
WriteResult removeKey(std::string_view file, std::string_view section, std::string_view key);
WriteResult removeSection(std::string_view file, std::string_view section);

}  // namespace platform::profile
