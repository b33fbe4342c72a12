#include "adsentry/hosts_file.h"

#include "adsentry/file_bytes.h"
#include "desktop/os_version.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace adsentry {
namespace {

namespace fs = platform::fs;
namespace attributes = platform::machine::attributes;

// Creates the hosts file from its sample, or with the comment line.
bool CreateHostsFile(const std::string& path) {
    std::string bytes;
    if (ReadFileBytes(path + ".sam", kMaxHostsFileBytes, bytes) != ReadResult::Read) {
        bytes = std::string(kCreatedHostsLine);
    }
    fs::File out;
    fs::OpenOptions options;
    options.access = fs::access::kWrite;
    options.disposition = fs::Disposition::CreateNew;
    if (out.open(path, options) != fs::Error::None) {
        return false;
    }
    std::size_t done = 0;
    return out.write(bytes.data(), bytes.size(), done) == fs::Error::None && done == bytes.size();
}

}  // namespace

std::string HostsFilePath() {
    const std::string windows =
        platform::machine::current().knownFolder(platform::machine::KnownFolder::Windows);
    return windows + (desktop::IsWindowsNT() ? "\\system32\\drivers\\etc\\hosts" : "\\hosts");
}

std::string LocateHostsFile() {
    const std::string path = HostsFilePath();
    fs::File probe;
    fs::OpenOptions options;
    options.share = fs::share::kRead | fs::share::kWrite;
    if (probe.open(path, options) == fs::Error::None) {
        return path;
    }
    if (CreateHostsFile(path)) {
        return path;
    }
    return {};
}

bool HostsContainsAlias(std::string_view alias) {
    std::string text;
    if (ReadFileBytes(LocateHostsFile(), kMaxHostsFileBytes, text) != ReadResult::Read) {
        return false;
    }
    return HostsTextContainsAlias(text, alias);
}

bool AddHostsAlias(std::string_view address, std::string_view alias) {
    const std::string path = LocateHostsFile();
    if (path.empty()) {
        return false;
    }
    if (HostsContainsAlias(alias)) {
        // Nothing to write, but after every start the file is hidden, system and read-only.
        SetHostsFileAttributes(path, true);
        return true;
    }
    std::string text;
    // A file that cannot be read whole is never rewritten: its lines would be lost.
    if (ReadFileBytes(path, kMaxHostsFileBytes, text) != ReadResult::Read) {
        return false;
    }
    // A last line without a line end gets one, so the alias stands on a line of its own.
    if (!text.empty() && text.back() != '\n') {
        text += "\r\n";
    }
    text += std::string(address) + "\t" + std::string(alias) + "\r\n";
    SetHostsFileAttributes(path, false);
    ReplaceFileBytes(path, text);
    const bool added = HostsContainsAlias(alias);
    SetHostsFileAttributes(path, true);
    return added;
}

bool SetHostsFileAttributes(std::string_view path, bool readOnly) {
    std::uint32_t bits = attributes::kArchive | attributes::kSystem | attributes::kHidden;
    if (readOnly) {
        bits |= attributes::kReadOnly;
    }
    return fs::setAttributes(path, bits) == fs::Error::None;
}

}  // namespace adsentry
