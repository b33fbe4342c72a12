/*
 * Reads, looks up and edits ini files along two paths. Lookups go through IniFile::read and
 * fromText, which turns parsed lines into sections and entries, with hash maps that lead from an
 * upper-case name to its first occurrence. Edits go through modify, which takes the locks, reads
 * the file, hands the parsed lines to a callback and replaces the file when that callback reports
 * a change. Both paths share locate and readBytes, so they agree on where a file lies and what
 * counts as text. Edits work on ini::Document because IniFile keeps nothing but sections and their
 * entries.
 */
#include "platform/profile.h"

#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <mutex>

#include "platform/detail/ini_text.h"
#include "platform/detail/machine_internal.h"
#include "platform/atomic_file.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace platform::profile {
namespace {

namespace machine = platform::machine;

// The file's path in the system's syntax and on the host; a bare file name lies in the
// Windows folder.
struct Location {
    std::string path;
    // Empty when the path has no place on the host; readBytes turns that into an error.
    std::optional<std::filesystem::path> host;
};

Location locate(std::string_view file) {
    const machine::Machine& m = machine::current();
    Location where;
    // Any separator or colon makes the name a path of its own: "win.ini" goes to the Windows
    // folder, while "C:win.ini" and "sub\win.ini" are used as given.
    if (file.find_first_of("\\/:") == std::string_view::npos) {
        where.path = m.knownFolder(machine::KnownFolder::Windows) + "\\" + std::string(file);
    } else {
        where.path = std::string(file);
    }
    where.host = m.toHost(where.path);
    return where;
}

std::error_code errc(std::errc e) {
    return std::make_error_code(e);
}

// Reads the file's bytes. A missing file is no error: `exists` is false.
std::error_code readBytes(const Location& where, std::string& bytes, bool& exists,
                          std::string& message) {
    exists = false;
    // modify relies on this check: once readBytes has succeeded, it dereferences where.host
    // without asking again.
    if (!where.host) {
        message = where.path + ": no such drive or folder on this machine";
        return errc(std::errc::no_such_file_or_directory);
    }
    std::error_code ec;
    if (!platform::readFile(*where.host, bytes, ec)) {
        // IniFile::read parses the bytes even after an error, so a failed read must not leave part
        // of a text here.
        bytes.clear();
        // Success with `exists` still false lets reads fall back to defaults and lets writeString
        // create the file.
        if (ec == std::errc::no_such_file_or_directory) {
            return {};
        }
        message = where.path + ": cannot be read: " + ec.message();
        return ec;
    }
    // Set before the text check, so a file refused for a NUL byte still counts as existing, next
    // to its error.
    exists = true;
    // One NUL byte is the whole test for text. Latin letters in UTF-16 hold such bytes and fail
    // it; bytes above 127 pass.
    if (bytes.find('\0') != std::string::npos) {
        bytes.clear();
        message = where.path + ": is not a text file";
        return errc(std::errc::illegal_byte_sequence);
    }
    return {};
}

std::string cut(std::string_view text, std::size_t bufferSize) {
    // Without this case 0 - 1 would wrap to the largest size and return the whole text. A size of
    // 9 keeps 8 characters, and kUnlimited still leaves a limit no real text reaches.
    if (bufferSize == 0) {
        return {};
    }
    return std::string(text.substr(0, bufferSize - 1));
}

WriteResult failure(std::error_code code, std::string message) {
    return WriteResult{code, std::move(message)};
}

bool hasLineEnd(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Held over the whole read, change and replace, so two threads cannot start from the same old text
// and lose one change. It is not recursive: a `change` callback must not call writeString,
// removeKey or removeSection.
std::mutex g_writeMutex;

// Reads, changes and replaces the file under the machine's profile lock. `change` returns
// false when the file needs no change.
WriteResult modify(std::string_view file, const std::function<bool(ini::Document&)>& change) {
    const Location where = locate(file);
    std::lock_guard threadLock(g_writeMutex);
    // Taken after the mutex, so one thread of this process at a time asks for the file lock. Both
    // must be held before the read below, or another writer's change could be overwritten.
    platform::FileLock processLock(machine::lockFile(machine::current(), "profiles.lock"),
                                   platform::FileLock::Mode::Exclusive);
    std::string bytes;
    bool exists = false;
    std::string message;
    if (auto ec = readBytes(where, bytes, exists, message)) {
        return failure(ec, message);
    }
    // Used as it stands for a new file; an existing file puts its own attributes here when the
    // host reports them.
    std::uint32_t attributes = machine::attributes::kArchive;
    struct stat st {};
    if (exists) {
        attributes = machine::hostAttributes(*where.host).value_or(attributes);
        if (attributes & machine::attributes::kDirectory) {
            return failure(errc(std::errc::is_a_directory), where.path + ": is a folder");
        }
        if (attributes & machine::attributes::kReadOnly) {
            return failure(errc(std::errc::permission_denied), where.path + ": is read-only");
        }
        ::stat(where.host->c_str(), &st);
    } else {
        std::error_code ec;
        // The overload with an error code does not throw; a folder that cannot be examined counts
        // as missing. Folders are not created here.
        if (!std::filesystem::is_directory(where.host->parent_path(), ec)) {
            return failure(errc(std::errc::no_such_file_or_directory),
                           where.path + ": the folder does not exist");
        }
    }
    ini::Document document = ini::parse(bytes);
    // An empty text has no line ends to copy, so a new file is given CR LF.
    if (!exists) {
        document.crlf = true;
    }
    // Without a change nothing is written: bytes and attributes stay as they are, and removing
    // from a missing file does not create it.
    if (!change(document)) {
        return {};
    }
    // A file whose last line had no line end gains one with its first write.
    document.finalNewline = true;
    if (auto ec = platform::replaceFile(*where.host, ini::render(document))) {
        return failure(ec, where.path + ": cannot be written: " + ec.message());
    }
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    if (exists) {
        ::chmod(where.host->c_str(), st.st_mode & 07777);
    }
    // Each write adds the archive attribute, so a hidden file ends up hidden and archive.
    machine::setHostAttributes(
        *where.host, (attributes & machine::attributes::kSettable) | machine::attributes::kArchive);
    return {};
}

// Gives an empty result, meaning success, when both names can be written. Line ends are looked for
// in the untrimmed names, so the check does not depend on which characters trim removes.
WriteResult checkNames(std::string_view file, std::string_view section, std::string_view key) {
    std::string_view s = platform::text::trim(section);
    std::string_view k = platform::text::trim(key);
    if (s.empty() || hasLineEnd(section) || section.find(']') != std::string_view::npos) {
        return failure(
            errc(std::errc::invalid_argument),
            std::string(file) + ": invalid section name \"" + std::string(section) + "\"");
    }
    // The empty check comes first because front() needs at least one character. The first
    // character is taken after trimming, so " [Key" is refused like "[Key".
    if (k.empty() || hasLineEnd(key) || key.find('=') != std::string_view::npos ||
        k.front() == '[' || k.front() == ';') {
        return failure(errc(std::errc::invalid_argument),
                       std::string(file) + ": invalid key name \"" + std::string(key) + "\"");
    }
    return {};
}

}  // namespace

IniFile IniFile::read(std::string_view file) {
    const Location where = locate(file);
    std::string bytes;
    bool exists = false;
    std::string message;
    std::error_code error = readBytes(where, bytes, exists, message);
    // fromText starts a fresh object, so the state of the file is filled in after it.
    IniFile result = fromText(bytes);
    result.exists_ = exists;
    result.error_ = error;
    result.errorText_ = std::move(message);
    return result;
}

IniFile IniFile::fromText(std::string_view bytes) {
    IniFile result;
    ini::Document document = ini::parse(bytes);
    // Points into sections_, where a push_back may move the elements, so it is set anew after each
    // one. While it is null, entries that stand before the first header are dropped.
    Section* current = nullptr;
    for (ini::Line& line : document.lines) {
        if (line.kind == ini::Line::Kind::Section) {
            // emplace leaves an existing name alone, so the first section wins. With [Main],
            // [Other], [main] the index holds MAIN at 0 and OTHER at 1; the third section is
            // stored but no lookup reaches it.
            result.index_.emplace(foldedName(line.name), result.sections_.size());
            result.sections_.push_back(Section{line.name, {}, {}});
            current = &result.sections_.back();
        } else if (line.kind == ini::Line::Kind::Entry && current != nullptr) {
            // Runs before the push_back, while size() is still the new entry's position, and
            // before line.name is moved away. A repeated key stays in entries but not in the map.
            current->keys.emplace(foldedName(line.name), current->entries.size());
            current->entries.push_back(Entry{std::move(line.name), std::move(line.value)});
        }
    }
    return result;
}

// Both maps are filled and searched through this function; a key folded in another way would not
// be found.
std::string IniFile::foldedName(std::string_view name) {
    return platform::text::toUpper(platform::text::trim(name));
}

// The pointer leads into sections_ and is good only as long as this IniFile is.
const IniFile::Section* IniFile::find(std::string_view section) const {
    auto it = index_.find(foldedName(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    if (const Section* s = find(section)) {
        auto it = s->keys.find(foldedName(key));
        if (it != s->keys.end()) {
            return s->entries[it->second].value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        // A section is listed only when the index names its own position, which drops repeats
        // without comparing names pairwise. at() finds every name, since fromText indexed each
        // with the same folding.
        if (index_.at(foldedName(sections_[i].name)) == i) {
            names.push_back(sections_[i].name);
        }
    }
    return names;
}

std::vector<Entry> IniFile::entries(std::string_view section) const {
    const Section* s = find(section);
    return s != nullptr ? s->entries : std::vector<Entry>{};
}

std::string readString(std::string_view file, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t bufferSize) {
    // Every call reads and parses the file again; for many lookups keep one IniFile and ask its
    // value().
    std::optional<std::string> value = IniFile::read(file).value(section, key);
    return cut(value ? std::string_view(*value) : defaultValue, bufferSize);
}

int readInt(std::string_view file, std::string_view section, std::string_view key,
            int defaultValue) {
    std::optional<std::string> value = IniFile::read(file).value(section, key);
    if (!value) {
        return defaultValue;
    }
    std::string_view text = platform::text::trim(*value);
    bool negative = false;
    // At most one sign is taken, and digits must follow directly: "+5" gives 5, "- 5" gives 0.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        n = n * 10 + (c - '0');
        // Capping after each digit keeps the next n * 10 + 9 far inside 64 bits, however long the
        // number is.
        if (n > 0xFFFFFFFFLL) {
            n = 0xFFFFFFFFLL;  // past 32 bits the number stays at its largest
        }
    }
    // The low 32 bits become the result: -7 turns into 4294967289 and back into -7, while
    // 4294967295 and anything larger come out as -1.
    std::uint32_t bits = static_cast<std::uint32_t>(negative ? -n : n);
    return static_cast<int>(bits);
}

std::vector<std::string> sectionNames(std::string_view file) {
    return IniFile::read(file).sections();
}

std::vector<std::string> keyNames(std::string_view file, std::string_view section) {
    std::vector<std::string> names;
    // entries() returns its own copy, which the loop keeps alive after the IniFile is gone, so the
    // keys can be moved out. Repeated keys are listed each time.
    for (Entry& e : IniFile::read(file).entries(section)) {
        names.push_back(std::move(e.key));
    }
    return names;
}

std::vector<Entry> sectionEntries(std::string_view file, std::string_view section) {
    return IniFile::read(file).entries(section);
}

WriteResult writeString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value) {
    // A WriteResult is true on success, so !bad means the names were refused. This happens before
    // any lock is taken.
    if (WriteResult bad = checkNames(file, section, key); !bad) {
        return bad;
    }
    if (hasLineEnd(value)) {
        return failure(
            errc(std::errc::invalid_argument),
            std::string(file) + ": the value of \"" + std::string(key) + "\" holds a line end");
    }
    const std::string trimmedValue(platform::text::trim(value));
    return modify(file, [&](ini::Document& document) {
        std::size_t header = ini::findSection(document, platform::text::trim(section));
        if (header == ini::npos) {
            // One blank line sets a new section apart, unless the file is empty or already ends in
            // a blank line.
            if (!document.lines.empty() && document.lines.back().kind != ini::Line::Kind::Blank) {
                document.lines.push_back(ini::classify(""));
            }
            document.lines.push_back(ini::classify("[" + std::string(platform::text::trim(section)) + "]"));
            document.lines.push_back(
                ini::classify(std::string(platform::text::trim(key)) + "=" + trimmedValue));
            return true;
        }
        std::size_t at = ini::findKey(document, header, platform::text::trim(key));
        if (at != ini::npos) {
            ini::Line& line = document.lines[at];
            // Keeps the key as the file spells it but not the blanks around "=": setting PORT to 2
            // turns "port = 1" into "port=2".
            line = ini::classify(line.name + "=" + trimmedValue);
            return true;
        }
        // After the section's last non-blank line, so blank lines before the next section
        // stay where they are.
        std::size_t end = ini::sectionEnd(document, header);
        std::size_t insert = end;
        // The bound keeps the new key below its header when the section holds only blank lines.
        // With the header at 1, a blank line at 4 and the next header at 5, insert moves from 5 to
        // 4.
        while (insert > header + 1 && document.lines[insert - 1].kind == ini::Line::Kind::Blank) {
            --insert;
        }
        document.lines.insert(document.lines.begin() + static_cast<std::ptrdiff_t>(insert),
                              ini::classify(std::string(platform::text::trim(key)) + "=" + trimmedValue));
        return true;
    });
}

WriteResult removeKey(std::string_view file, std::string_view section, std::string_view key) {
    return modify(file, [&](ini::Document& document) {
        std::size_t header = ini::findSection(document, platform::text::trim(section));
        if (header == ini::npos) {
            return false;
        }
        std::size_t at = ini::findKey(document, header, platform::text::trim(key));
        if (at == ini::npos) {
            return false;
        }
        // One line goes per call; if the key is repeated in the section, its other line stays and
        // can still be read.
        document.lines.erase(document.lines.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    });
}

WriteResult removeSection(std::string_view file, std::string_view section) {
    return modify(file, [&](ini::Document& document) {
        std::size_t header = ini::findSection(document, platform::text::trim(section));
        if (header == ini::npos) {
            return false;
        }
        std::size_t end = ini::sectionEnd(document, header);
        // The range runs from the header up to the section's end, so comments and blank lines
        // inside it go too.
        document.lines.erase(document.lines.begin() + static_cast<std::ptrdiff_t>(header),
                             document.lines.begin() + static_cast<std::ptrdiff_t>(end));
        return true;
    });
}

}  // namespace platform::profile
