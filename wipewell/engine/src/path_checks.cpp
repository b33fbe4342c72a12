#include "wipewell/path_checks.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace wipewell {

namespace fs = platform::fs;
namespace machine = platform::machine;

namespace {

std::optional<std::filesystem::path> HostOf(const std::string& path) {
    if (!IsAbsoluteItem(path)) {
        return std::nullopt;
    }
    return machine::current().toHost(path);
}

char RandomLetter() {
    while (true) {
        const auto c = static_cast<signed char>(std::rand() & 0xFF);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return c;
        }
    }
}

}  // namespace

std::string RandomNameOf(const std::string& path) {
    std::string name = path;
    const std::size_t slash = name.find_last_of('\\');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot < start) {
        dot = std::string::npos;
    }
    for (std::size_t i = start; i < name.size(); ++i) {
        if (i != dot) {
            name[i] = RandomLetter();
        }
    }
    return name;
}

bool IsAbsoluteItem(std::string_view item) {
    return item.size() >= 3 && std::isalpha(static_cast<unsigned char>(item[0])) &&
           item[1] == ':' && (item[2] == '\\' || item[2] == '/');
}

bool IsLink(const std::string& path) {
    std::optional<std::filesystem::path> host = HostOf(path);
    std::error_code ec;
    return host && std::filesystem::is_symlink(std::filesystem::symlink_status(*host, ec));
}

bool RemoveLink(const std::string& path) {
    std::optional<std::filesystem::path> host = HostOf(path);
    std::error_code ec;
    if (!host || !std::filesystem::is_symlink(std::filesystem::symlink_status(*host, ec))) {
        return false;
    }
    // Removing a link removes the link, not its target.
    return std::filesystem::remove(*host, ec) && !ec;
}

void RemoveDanglingLinks(const std::string& folder) {
    std::optional<std::filesystem::path> host = HostOf(folder);
    if (!host) {
        return;
    }
    std::error_code ec;
    for (std::filesystem::directory_iterator it(*host, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        if (it->is_symlink(statusError) && !std::filesystem::exists(it->path(), statusError)) {
            std::error_code removeError;
            std::filesystem::remove(it->path(), removeError);
        }
    }
}

bool IsFolderEmpty(const std::string& folder) {
    fs::Finder finder;
    fs::FindData entry;
    if (finder.first(folder + "\\*.*", entry) != fs::Error::None) {
        return false;
    }
    do {
        if (entry.name != "." && entry.name != "..") {
            return false;
        }
    } while (finder.next(entry) == fs::Error::None);
    return true;
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::optional<machine::WindowsPath> pa = machine::parsePath(a);
    std::optional<machine::WindowsPath> pb = machine::parsePath(b);
    if (pa && pb && platform::text::equalNoCase(pa->text(), pb->text())) {
        return true;
    }
    std::optional<std::filesystem::path> ha = HostOf(a);
    std::optional<std::filesystem::path> hb = HostOf(b);
    std::error_code ec;
    return ha && hb && std::filesystem::equivalent(*ha, *hb, ec) && !ec;
}

}  // namespace wipewell
