#include "platform/hosts.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "platform/machine.h"
#include "platform/net.h"
#include "platform/text.h"

namespace platform::net {
namespace {

bool blank(char c) {
    // A carriage return never belongs to a name, also in the middle of a line.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The next field of `line` from `at` (blank-separated), empty at its end.
std::string_view field(std::string_view line, std::size_t& at) {
    while (at < line.size() && blank(line[at])) {
        ++at;
    }
    const std::size_t begin = at;
    while (at < line.size() && !blank(line[at])) {
        ++at;
    }
    return line.substr(begin, at - begin);
}

void parseLine(std::string_view line, HostsTable& table) {
    line = line.substr(0, line.find('#'));
    std::size_t at = 0;
    const std::string_view first = field(line, at);
    if (first.empty()) {
        return;
    }
    const auto address = parseDottedAddress(std::string(first));
    if (!address) {
        return;
    }
    for (std::string_view name = field(line, at); !name.empty(); name = field(line, at)) {
        if (name.size() <= kMaxHostsName) {
            table.emplace(text::toLower(name), *address);
        }
    }
}

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    bool operator==(const Stamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct Cache {
    std::mutex mutex;
    std::filesystem::path path;
    std::optional<Stamp> stamp;
    // The file was changed so shortly before it was read that a second change may carry the
    // same time stamp (file times move in clock ticks): it is read again at every lookup
    // until its time stamp is older.
    bool recent = false;
    HostsTable table;
};

bool changedRecently(const timespec& modified) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return modified.tv_sec + 2 > now.tv_sec;
}

Cache& cache() {
    static Cache c;
    return c;
}

HostsTable readTable(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Room for the file as it stands, up to the bytes read at most.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const std::uintmax_t room = error ? kMaxHostsFileBytes
                                      : std::min<std::uintmax_t>(size, kMaxHostsFileBytes);
    std::string text(static_cast<std::size_t>(room), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() == kMaxHostsFileBytes) {
        // The last line read may be cut: it is not used.
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    }
    return parseHostsText(text);
}

}  // namespace

HostsTable parseHostsText(std::string_view text) {
    HostsTable table;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        parseLine(text.substr(begin, end - begin), table);
        begin = end + 1;
    }
    return table;
}

std::optional<std::filesystem::path> hostsFilePath() {
    try {
        const machine::Machine& m = machine::current();
        const std::string windows = m.knownFolder(machine::KnownFolder::Windows);
        return m.toHost(windows + (m.osVersion().isNtFamily() ? "\\system32\\drivers\\etc\\hosts"
                                                              : "\\hosts"));
    } catch (const machine::MachineError&) {
        return std::nullopt;
    }
}

std::optional<std::uint32_t> lookupHostsFile(std::string_view name) {
    if (name.empty() || name.size() > kMaxHostsName) {
        return std::nullopt;
    }
    const auto path = hostsFilePath();
    if (!path) {
        return std::nullopt;
    }
    std::optional<Stamp> stamp;
    struct stat info {};
    if (::stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        stamp = Stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    }
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (c.path != *path || c.stamp != stamp || c.recent) {
        c.table = stamp ? readTable(*path) : HostsTable{};
        c.path = *path;
        c.stamp = stamp;
        c.recent = stamp && changedRecently(stamp->modified);
    }
    const auto it = c.table.find(text::toLower(name));
    if (it == c.table.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace platform::net
