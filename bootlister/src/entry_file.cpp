/*
 * Turns startup entries into line-based text and back, and reads, writes and deletes the files
 * that hold it. Each field takes one line in the order of Fields(), so position alone tells which
 * field a line is. WriteEntryFile therefore checks for line breaks before EntryFileText builds the
 * text, and ReadEntryFile checks size and content before ParseEntryFile splits it. A default
 * FileResult means success; a failed one carries the path and the reason.
 */
#include "bootlister/entry_file.h"

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace bootlister {
namespace {

namespace fs = platform::fs;
namespace machine = platform::machine;
namespace attr = machine::attributes;

// Entry files hold a few hundred entries; a file past this size is not one.
constexpr std::uintmax_t kLargestEntryFile = 16u << 20;

FileResult Failure(std::string_view path, std::string_view why) {
    return FileResult{std::string(path) + ": " + std::string(why)};
}

}  // namespace

std::string EntryFileText(const std::vector<StartupEntry>& entries, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < entries.size(); ++i) {
        for (const std::string* field : entries[i].Fields()) {
            text += *field;
            text += "\r\n";
        }
    }
    return text;
}

std::vector<StartupEntry> ParseEntryFile(std::string_view bytes) {
    std::vector<StartupEntry> entries;
    std::size_t at = 0;
    std::size_t field = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        // The last line may lack a line break; it then runs to the end of the bytes.
        if (end == std::string::npos) {
            end = bytes.size();
        }
        // An entry is added at its first field, so a file that stops midway leaves the last
        // entry's remaining fields as constructed.
        if (field == 0) {
            entries.emplace_back();
        }
        *entries.back().Fields()[field] = std::string(bytes.substr(at, end - at));
        field = (field + 1) % StartupEntry::kFieldCount;
        at = end;
        if (at < bytes.size()) {
            // CR LF is one break, and so is a lone CR or LF: "a\r\nb" moves from 0 to 3, while
            // "a\n\nb" gives an empty field between a and b.
            at += bytes.compare(at, 2, "\r\n") == 0 ? 2 : 1;
        }
    }
    return entries;
}

FileResult WriteEntryFile(const std::vector<StartupEntry>& entries, std::string_view path,
                          std::size_t count) {
    // An empty path counts as success, with nothing written.
    if (path.empty()) {
        return {};
    }
    count = std::min(count, entries.size());
    // Checked before the disk is touched: one extra line would shift the later fields into wrong
    // places on reading.
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].HasLineBreak()) {
            return Failure(path, "the entry \"" + entries[i].TaskName +
                                     "\" holds a line break and cannot be written");
        }
    }
    std::optional<std::filesystem::path> host = machine::current().toHost(path);
    std::error_code ec;
    if (!host || !std::filesystem::is_directory(host->parent_path(), ec)) {
        return Failure(path, fs::errorText(fs::Error::PathNotFound));
    }
    std::uint32_t kept = 0;
    if (std::optional<std::uint32_t> bits = machine::hostAttributes(*host)) {
        if (*bits & (attr::kReadOnly | attr::kDirectory)) {
            return Failure(path, fs::errorText(fs::Error::AccessDenied));
        }
        // Taken before the replacement, so the settable bits can be put back on the new file
        // together with the archive bit.
        kept = *bits & attr::kSettable;
    }
    if (std::error_code written = platform::replaceFile(*host, EntryFileText(entries, count))) {
        return Failure(path, "cannot be written: " + written.message());
    }
    machine::setHostAttributes(*host, kept | attr::kArchive);
    return {};
}

FileResult ReadEntryFile(std::string_view path, std::vector<StartupEntry>& entries) {
    // Emptied first, so a failed read leaves no old entries with the caller.
    entries.clear();
    std::optional<std::filesystem::path> host = machine::current().toHost(path);
    std::error_code ec;
    if (!host || !std::filesystem::exists(*host, ec)) {
        FileResult missing = Failure(path, fs::errorText(fs::Error::FileNotFound));
        missing.missing = true;
        return missing;
    }
    // On an error file_size returns the largest value of its type, so a file whose size cannot be
    // told is refused here too.
    if (std::filesystem::is_directory(*host, ec) ||
        std::filesystem::file_size(*host, ec) > kLargestEntryFile) {
        return Failure(path, "is not an entry file");
    }
    std::string bytes;
    if (!platform::readFile(*host, bytes, ec)) {
        return Failure(path, "cannot be read: " + ec.message());
    }
    if (bytes.find('\0') != std::string::npos) {
        return Failure(path, "is not a text file");
    }
    entries = ParseEntryFile(bytes);
    return {};
}

FileResult DeleteEntryFile(std::string_view path) {
    std::uint32_t bits = 0;
    fs::Error e = fs::attributes(path, bits);
    // A file that is already gone is what the caller wanted, so it is a success.
    if (e == fs::Error::FileNotFound || e == fs::Error::PathNotFound) {
        return {};
    }
    if (e == fs::Error::None && (bits & attr::kReadOnly)) {
        // The read-only bit would make the delete fail, so it is cleared first.
        e = fs::setAttributes(path, bits & ~attr::kReadOnly & attr::kSettable);
    }
    if (e == fs::Error::None) {
        e = fs::deleteFile(path);
    }
    if (e != fs::Error::None && e != fs::Error::FileNotFound) {
        return Failure(path, fs::errorText(e));
    }
    return {};
}

}  // namespace bootlister
