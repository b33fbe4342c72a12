#include "veilproxy/file_utils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace veilproxy {
namespace {

namespace fs = platform::fs;
namespace machine = platform::machine;

// The longest folder + "\" + pattern the shell's file operation takes (a 260-character
// buffer ending in two zeros).
constexpr std::size_t kMaxOperationPath = 258;

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDots(const std::string& name) {
    return name == "." || name == "..";
}

std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    path += name;
    return path;
}

// Deletes a file for good, read-only or not; a file that cannot go keeps its attributes.
void DeleteForGood(const std::string& path, std::uint32_t attributes) {
    if (attributes & machine::attributes::kReadOnly) {
        fs::setAttributes(path, attributes & ~machine::attributes::kReadOnly);
    }
    if (fs::deleteFile(path) != fs::Error::None && (attributes & machine::attributes::kReadOnly)) {
        fs::setAttributes(path, attributes);
    }
}

// A link (to a file or a folder) is removed as a link: what it names is never touched.
bool RemoveIfLink(const std::string& path) {
    std::optional<std::filesystem::path> host = machine::current().toHost(path);
    std::error_code ec;
    if (!host || !std::filesystem::is_symlink(*host, ec)) {
        return false;
    }
    std::filesystem::remove(*host, ec);
    return true;
}

void DeleteTree(const std::string& folder) {
    fs::Finder finder;
    fs::FindData entry;
    for (fs::Error e = finder.first(Join(folder, "*"), entry); e == fs::Error::None;
         e = finder.next(entry)) {
        if (IsDots(entry.name)) {
            continue;
        }
        const std::string path = Join(folder, entry.name);
        if (RemoveIfLink(path)) {
            continue;
        }
        if (entry.attributes & machine::attributes::kDirectory) {
            DeleteTree(path);
        } else {
            DeleteForGood(path, entry.attributes);
        }
    }
    std::uint32_t attributes = 0;
    if (fs::attributes(folder, attributes) == fs::Error::None &&
        (attributes & machine::attributes::kReadOnly)) {
        fs::setAttributes(folder, attributes & ~machine::attributes::kReadOnly);
    }
    fs::removeFolder(folder);
}

// Reads a whole file of the machine; false when it cannot be opened for reading.
bool ReadText(fs::File& file, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        std::size_t done = 0;
        if (file.read(buffer, sizeof buffer, done) != fs::Error::None) {
            return false;
        }
        if (done == 0) {
            return true;
        }
        bytes.append(buffer, done);
    }
}

bool ReadText(std::string_view path, std::string& bytes) {
    fs::File file;
    return file.open(path, {fs::access::kRead, fs::share::kRead | fs::share::kWrite}) ==
               fs::Error::None &&
           ReadText(file, bytes);
}

// Lines without their line ends, as a text-mode reader gives them.
std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        std::string_view line = bytes.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

using platform::text::equalNoCase;

using Edit = std::function<std::vector<std::string>(const std::vector<std::string>&)>;

// Reads the file, lets `edit` make the new lines, and replaces the file with them.
EditResult Rewrite(std::string_view path, const Edit& edit) {
    EditResult result;
    fs::File file;
    fs::Error opened = file.open(path, {fs::access::kRead | fs::access::kWrite, fs::share::kRead});
    if (opened != fs::Error::None) {
        fs::File reader;
        if (reader.open(path, {fs::access::kRead, fs::share::kRead | fs::share::kWrite}) ==
            fs::Error::None) {
            // Readable, but it cannot be replaced.
            result.error = std::string(path) + ": " + fs::errorText(opened);
        }
        return result;
    }
    std::string bytes;
    if (!ReadText(file, bytes)) {
        result.error = std::string(path) + ": cannot be read";
        return result;
    }
    std::string text;
    for (const std::string& line : edit(SplitLines(bytes))) {
        text += line;
        text += "\r\n";
    }
    std::uint32_t attributes = 0;
    fs::attributes(path, attributes);
    std::optional<std::filesystem::path> host = machine::current().toHost(path);
    if (!host) {
        result.error = std::string(path) + ": " + fs::errorText(fs::Error::PathNotFound);
        return result;
    }
    if (std::error_code ec = platform::replaceFile(*host, text)) {
        result.error = std::string(path) + ": cannot be written: " + ec.message();
        return result;
    }
    machine::setHostAttributes(*host, attributes | machine::attributes::kArchive);
    result.rewritten = true;
    return result;
}

// The line as the section and key tests see it.
std::string ViewOf(const std::string& line, bool normalise) {
    std::string view = line;
    if (normalise) {
        NormalizeIniLine(view);
    }
    return view;
}

// Whether a line (already normalised when asked) ends the section: it begins with the
// section prefix and is not the section's own header.
bool EndsSection(std::string_view section, std::string_view sectionPrefix,
                 const std::string& line) {
    return !section.empty() && StartsWithNoCase(sectionPrefix, line) && !equalNoCase(line, section);
}

bool IsComment(std::string_view commentPrefix, const std::string& line) {
    return !commentPrefix.empty() && StartsWithNoCase(commentPrefix, line);
}

}  // namespace

void EmptyFolder(std::string_view folder, std::string_view pattern) {
    const std::string combined = std::string(folder) + "\\" + std::string(pattern);
    if (combined.size() > kMaxOperationPath) {
        return;
    }
    const std::size_t cut = combined.find_last_of("\\/");
    const std::string base = combined.substr(0, cut);
    // A folder that is itself a link names another place: that is not the folder given.
    if (std::optional<std::filesystem::path> host = machine::current().toHost(base)) {
        std::error_code ec;
        if (std::filesystem::is_symlink(*host, ec)) {
            return;
        }
    }
    fs::Finder finder;
    fs::FindData entry;
    std::vector<fs::FindData> entries;
    for (fs::Error e = finder.first(combined, entry); e == fs::Error::None;
         e = finder.next(entry)) {
        if (!IsDots(entry.name)) {
            entries.push_back(entry);
        }
    }
    for (const fs::FindData& found : entries) {
        const std::string path = Join(base, found.name);
        if (RemoveIfLink(path)) {
            continue;
        }
        if (found.attributes & machine::attributes::kDirectory) {
            DeleteTree(path);
        } else {
            DeleteForGood(path, found.attributes);
        }
    }
}

std::string GetParentPath(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    std::string_view head = path.substr(0, path.size() - 1);
    std::size_t at = head.rfind('\\');
    if (at == std::string_view::npos) {
        at = head.rfind('/');
    }
    return at == std::string_view::npos ? std::string() : std::string(head.substr(0, at));
}

std::string GetUserProfileFolder() {
    return GetParentPath(machine::current().knownFolder(machine::KnownFolder::Desktop));
}

void ListSubfolders(std::string_view folder, std::vector<std::string>& names) {
    names.clear();
    if (!FolderExists(folder)) {
        return;
    }
    fs::Finder finder;
    fs::FindData entry;
    for (fs::Error e = finder.first(Join(folder, "*.*"), entry); e == fs::Error::None;
         e = finder.next(entry)) {
        if ((entry.attributes & machine::attributes::kDirectory) && !IsDots(entry.name)) {
            names.push_back(entry.name);
        }
    }
}

bool FolderExists(std::string_view path) {
    std::uint32_t attributes = 0;
    return !path.empty() && fs::attributes(path, attributes) == fs::Error::None &&
           (attributes & machine::attributes::kDirectory);
}

bool FileExists(std::string_view path) {
    fs::File file;
    fs::Error e = file.open(path, {fs::access::kRead, fs::share::kRead | fs::share::kWrite});
    return e != fs::Error::FileNotFound && e != fs::Error::PathNotFound;
}

bool StartsWithNoCase(std::string_view prefix, std::string_view text) {
    return platform::text::startsWithNoCase(text, prefix);
}

void NormalizeIniLine(std::string& line) {
    line = std::string(platform::text::trim(line, platform::text::kWhitespace));

    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0 && eq < line.size() - 1) {
        std::size_t keyEnd = eq;
        while (keyEnd > 0 && IsBlank(line[keyEnd - 1])) {
            --keyEnd;
        }
        std::size_t valueStart = eq + 1;
        while (valueStart < line.size() && IsBlank(line[valueStart])) {
            ++valueStart;
        }
        line = line.substr(0, keyEnd) + "=" + line.substr(valueStart);
    }

    if (!line.empty() && line[0] != '[' && line.size() > 2) {
        std::size_t i = 1;
        while (i + 1 < line.size()) {
            if (IsBlank(line[i]) && (line[i - 1] == ',' || line[i + 1] == ',')) {
                line.erase(i, 1);  // look at the same position again
            } else {
                ++i;
            }
        }
    }
}

void FindLinesInSection(std::string_view file, std::string_view section,
                        std::string_view sectionPrefix, std::string_view keyPrefix,
                        std::string_view excludeLine, std::string_view commentPrefix,
                        std::vector<std::string>& lines, bool normalise) {
    lines.clear();
    std::string bytes;
    if (!ReadText(file, bytes)) {
        return;
    }
    bool inSection = section.empty();
    for (const std::string& raw : SplitLines(bytes)) {
        const std::string line = ViewOf(raw, normalise);
        if (IsComment(commentPrefix, line)) {
            continue;
        }
        if (!inSection) {
            inSection = equalNoCase(line, section);
            continue;
        }
        const bool sectionLine = !section.empty() && StartsWithNoCase(sectionPrefix, line);
        if ((!keyPrefix.empty() && !StartsWithNoCase(keyPrefix, line)) || sectionLine) {
            if (EndsSection(section, sectionPrefix, line)) {
                inSection = false;
            }
            continue;
        }
        if (!equalNoCase(line, excludeLine)) {
            lines.push_back(line);
        }
    }
}

EditResult ReplaceLineInSection(std::string_view file, std::string_view section,
                                std::string_view sectionPrefix, std::string_view commentPrefix,
                                std::string_view oldLine, std::string_view newLine,
                                bool normalise) {
    return Rewrite(file, [&](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        bool inSection = section.empty();
        bool replaced = false;
        for (const std::string& line : lines) {
            const std::string view = ViewOf(line, normalise);
            if (IsComment(commentPrefix, line)) {
                out.push_back(line);
            } else if (!inSection) {
                inSection = equalNoCase(view, section);
                out.push_back(line);
            } else if (!replaced && equalNoCase(view, oldLine)) {
                out.emplace_back(newLine);
                replaced = true;
            } else {
                if (EndsSection(section, sectionPrefix, view)) {
                    inSection = false;
                }
                out.push_back(line);
            }
        }
        return out;
    });
}

EditResult InsertLineInSection(std::string_view file, std::string_view section,
                               std::string_view sectionPrefix, std::string_view commentPrefix,
                               std::string_view newLine, bool normalise) {
    return Rewrite(file, [&](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        bool inSection = false;
        bool inserted = false;
        for (const std::string& line : lines) {
            const std::string view = ViewOf(line, normalise);
            if (IsComment(commentPrefix, line)) {
                out.push_back(line);
            } else if (!inSection) {
                inSection = !section.empty() && equalNoCase(view, section);
                out.push_back(line);
            } else if (!inserted) {
                out.emplace_back(newLine);
                out.push_back(line);
                inserted = true;
            } else {
                if (EndsSection(section, sectionPrefix, view)) {
                    inSection = false;
                }
                out.push_back(line);
            }
        }
        // No section given, or the section's header with nothing but comments after it.
        if (section.empty() || (inSection && !inserted)) {
            out.emplace_back(newLine);
        }
        return out;
    });
}

std::string IntToString(int number) {
    return std::to_string(number);
}

int StringToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace veilproxy
