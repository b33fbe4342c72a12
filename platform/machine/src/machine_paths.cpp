// Paths in the system's syntax: parsing, names and the case-insensitive mapping to host
// paths.
#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/detail/machine_internal.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace platform::machine {
namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Appends the components of `rest` to `parts`, resolving "." and ".." (never above the
// root) and dropping the trailing dots and blanks the system ignores in names.
void appendComponents(std::vector<std::string>& parts, std::string_view rest) {
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !isSeparator(rest[end])) {
            ++end;
        }
        std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
                part.remove_suffix(1);
            }
            if (!part.empty()) {
                parts.emplace_back(part);
            }
        }
        start = end + 1;
    }
}

}  // namespace

bool isValidName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return !name.empty();
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return name.back() != ' ' && name.back() != '.';
}

std::string WindowsPath::text() const {
    if (isDevice()) {
        return "\\\\.\\" + device;
    }
    std::string out(1, drive);
    out += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += '\\';
        }
        out += parts[i];
    }
    return out;
}

WindowsPath WindowsPath::parent() const {
    WindowsPath up = *this;
    if (!up.parts.empty()) {
        up.parts.pop_back();
    }
    return up;
}

WindowsPath WindowsPath::child(std::string_view name) const {
    WindowsPath down = *this;
    appendComponents(down.parts, name);
    return down;
}

std::optional<WindowsPath> parsePathOn(const Machine* machine, std::string_view path) {
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '?' &&
        isSeparator(path[3])) {
        path.remove_prefix(4);  // the long-path prefix changes nothing here
    }
    WindowsPath result;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        if (path.size() > 4 && path[2] == '.' && isSeparator(path[3])) {
            std::string_view name = path.substr(4);
            if (name.find_first_of("\\/") != std::string_view::npos) {
                return std::nullopt;
            }
            result.device = std::string(name);
            if (name.size() == 2 && isDriveLetter(name[0]) && name[1] == ':') {
                result.device[0] = text::upper(name[0]);
            }
            return result;
        }
        return std::nullopt;  // network paths are not part of this machine
    }
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
        result.drive = text::upper(path[0]);
        appendComponents(result.parts, path.substr(2));
        return result;
    }
    if (path.empty() || machine == nullptr) {
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) {
        return std::nullopt;
    }
    std::optional<std::string> cwd = machine->toWindows(here);
    if (!cwd) {
        return std::nullopt;
    }
    result.drive = (*cwd)[0];
    if (!isSeparator(path[0])) {
        appendComponents(result.parts, std::string_view(*cwd).substr(2));
    }
    appendComponents(result.parts, path);
    return result;
}

std::optional<WindowsPath> parsePath(std::string_view path) {
    return parsePathOn(&current(), path);
}

std::optional<std::filesystem::path> mapToHost(const Drive& drive, const WindowsPath& path) {
    if (drive.isImage() || path.isDevice()) {
        return std::nullopt;
    }
    std::filesystem::path host = drive.folder;
    bool lookingUp = true;
    for (const std::string& part : path.parts) {
        if (!isValidName(part)) {
            return std::nullopt;
        }
        if (lookingUp) {
            std::error_code ec;
            if (std::filesystem::symlink_status(host / part, ec).type() !=
                std::filesystem::file_type::not_found) {
                host /= part;
                continue;
            }
            // Not there as written: look for the same name in another letter case; when
            // several host names differ only in case, the first in sorted order wins.
            std::string found;
            std::filesystem::directory_iterator it(host, ec);
            for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (text::equalNoCase(name, part) && isValidName(name) &&
                    (found.empty() || name < found)) {
                    found = name;
                }
            }
            if (!found.empty()) {
                host /= found;
                continue;
            }
            lookingUp = false;
        }
        host /= part;
    }
    return host;
}

std::optional<std::string> mapToWindows(const std::vector<Drive>& drives,
                                        const std::filesystem::path& host) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(host, ec).lexically_normal();
    if (ec) {
        return std::nullopt;
    }
    const Drive* best = nullptr;
    std::filesystem::path bestRelative;
    std::size_t bestDepth = 0;
    for (const Drive& drive : drives) {
        if (drive.isImage()) {
            continue;
        }
        std::filesystem::path folder = drive.folder.lexically_normal();
        std::filesystem::path relative = absolute.lexically_relative(folder);
        if (relative.empty() || *relative.begin() == "..") {
            continue;
        }
        std::size_t depth = std::distance(folder.begin(), folder.end());
        if (best == nullptr || depth > bestDepth) {
            best = &drive;
            bestRelative = relative;
            bestDepth = depth;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    WindowsPath path;
    path.drive = best->letter;
    for (const auto& part : bestRelative) {
        std::string name = part.string();
        if (!name.empty() && name != ".") {
            path.parts.push_back(name);
        }
    }
    return path.text();
}

}  // namespace platform::machine
