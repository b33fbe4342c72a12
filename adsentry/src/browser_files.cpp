/*
 * Reads, finds and replaces the browsers' settings files, which are named by paths of the machine
 * and translated to host paths where the host file system is needed. ReplaceBrowserFile first asks
 * BrowserFileUnwritable, then writes, then puts mode and attributes back. Both report by text, and
 * an empty string means success.
 */
#include "adsentry/browser_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "adsentry/file_bytes.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace adsentry {

namespace fs = platform::fs;
namespace machine = platform::machine;

bool ReadBrowserFile(const std::string& path, std::string& bytes) {
    return ReadFileBytes(path, kBrowserFileLimit, bytes) == ReadResult::Read;
}

// An empty path counts as missing without a search. The finder also matches folders, so a true
// result does not prove a plain file.
bool BrowserFileExists(const std::string& path) {
    fs::Finder finder;
    fs::FindData data;
    const bool found = !path.empty() && finder.first(path, data) == fs::Error::None;
    finder.close();
    return found;
}

std::string BrowserFileUnwritable(const std::string& path) {
    const std::optional<std::filesystem::path> host = machine::current().toHost(path);
    if (!host) {
        return path + ": no drive of the machine holds it";
    }
    std::error_code ec;
    // A file that does not exist yet is no obstacle as long as its folder does, since the
    // replacement can create it.
    if (!std::filesystem::exists(*host, ec)) {
        return std::filesystem::is_directory(host->parent_path(), ec)
                   ? std::string()
                   : path + ": the folder does not exist";
    }
    if (machine::hostAttributes(*host).value_or(0) & machine::attributes::kDirectory) {
        return path + ": is a folder";
    }
    // The file must take a writer as the system would let one in: not read-only, and not
    // held by a program that shares no writing.
    fs::File probe;
    fs::OpenOptions options;
    options.access = fs::access::kWrite;
    options.share = fs::share::kRead | fs::share::kWrite;
    if (const fs::Error error = probe.open(path, options); error != fs::Error::None) {
        return path + ": " + fs::errorText(error);
    }
    return {};
}

std::string ReplaceBrowserFile(const std::string& path, std::string_view bytes) {
    if (std::string problem = BrowserFileUnwritable(path); !problem.empty()) {
        return problem;
    }
    // The check above has already turned away a path without a host path, so the optional holds a
    // value here.
    const std::filesystem::path host = *machine::current().toHost(path);
    struct stat st {};
    // Mode and attributes are taken before the write, while the old file is still there to ask.
    const bool exists = ::stat(host.c_str(), &st) == 0;
    const std::uint32_t attributes =
        exists ? machine::hostAttributes(host).value_or(machine::attributes::kArchive)
               : machine::attributes::kArchive;
    if (std::string problem = ReplaceFileBytes(path, bytes); !problem.empty()) {
        return problem;
    }
    if (exists) {
        ::chmod(host.c_str(), st.st_mode & 07777);
    }
    machine::setHostAttributes(host, (attributes & machine::attributes::kSettable) |
                                         machine::attributes::kArchive);
    return {};
}

}  // namespace adsentry
