// Shortcut files on the machine: read through the files module, written atomically.
#include <cerrno>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/shell_link.h"

namespace platform::shell {
namespace {

namespace attr = machine::attributes;

// Shortcuts are small; a larger file is not one.
constexpr std::uint64_t kLargestShortcut = 1 << 20;

ShortcutResult failed(fs::Error error, std::string_view path, std::string_view why) {
    return ShortcutResult{error, false, std::string(path) + ": " + std::string(why)};
}

ShortcutResult failed(fs::Error error, std::string_view path) {
    return failed(error, path, fs::errorText(error));
}

fs::Error fromErrorCode(const std::error_code& ec) {
    switch (ec.value()) {
        case ENOENT:
            return fs::Error::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return fs::Error::AccessDenied;
        case ENOSPC:
        case EDQUOT:
            return fs::Error::DiskFull;
        default:
            return fs::Error::WriteFault;
    }
}

// The volume of the drive the target lies on, when the machine has that drive.
LinkVolume volumeOf(std::string_view target) {
    LinkVolume volume;
    if (target.size() < 3 || target[1] != ':' || (target[2] != '\\' && target[2] != '/')) {
        return volume;
    }
    const machine::Drive* drive = machine::current().drive(target[0]);
    if (drive == nullptr) {
        return volume;
    }
    volume.type = drive->type;
    volume.serial = drive->serial;
    volume.label = machine::volumeLabel(*drive);
    return volume;
}

}  // namespace

ShortcutResult readShortcut(std::string_view path, Shortcut& shortcut) {
    fs::File file;
    fs::OpenOptions options;
    options.access = fs::access::kRead;
    options.share = fs::share::kRead | fs::share::kWrite | fs::share::kRemove;
    if (fs::Error e = file.open(path, options); e != fs::Error::None) {
        return failed(e, path);
    }
    std::uint64_t size = 0;
    if (fs::Error e = file.size(size); e != fs::Error::None) {
        return failed(e, path);
    }
    if (size > kLargestShortcut) {
        return ShortcutResult{fs::Error::None, true, std::string(path) + ": is not a shortcut"};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        std::size_t done = 0;
        if (fs::Error e = file.read(bytes.data() + filled, bytes.size() - filled, done);
            e != fs::Error::None) {
            return failed(e, path);
        }
        if (done == 0) {
            break;
        }
        filled += done;
    }
    bytes.resize(filled);
    std::string problem;
    std::optional<Shortcut> decoded = decodeShortcut(bytes, &problem);
    if (!decoded) {
        return ShortcutResult{fs::Error::None, true,
                              std::string(path) + ": is not a readable shortcut: " + problem};
    }
    shortcut = std::move(*decoded);
    return {};
}

ShortcutResult writeShortcut(std::string_view path, const Shortcut& shortcut) {
    std::optional<machine::WindowsPath> parsed = machine::parsePath(path);
    if (!parsed || parsed->isDevice() || parsed->isRoot()) {
        return failed(fs::Error::PathNotFound, path);
    }
    if (!machine::isValidName(parsed->parts.back())) {
        return failed(fs::Error::InvalidName, path);
    }
    std::optional<std::filesystem::path> host = machine::current().toHost(*parsed);
    if (!host) {
        return failed(fs::Error::PathNotFound, path);
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(host->parent_path(), ec)) {
        return failed(fs::Error::PathNotFound, path);
    }
    std::uint32_t kept = 0;
    if (std::optional<std::uint32_t> bits = machine::hostAttributes(*host)) {
        if (*bits & (attr::kDirectory | attr::kReadOnly)) {
            return failed(fs::Error::AccessDenied, path);
        }
        kept = *bits & attr::kSettable;
    }
    std::string problem;
    std::optional<std::string> bytes =
        encodeShortcut(shortcut, volumeOf(shortcut.target), &problem);
    if (!bytes) {
        return failed(fs::Error::InvalidParameter, path, problem);
    }
    if (std::error_code written = platform::replaceFile(*host, *bytes)) {
        return failed(fromErrorCode(written), path, "cannot be written: " + written.message());
    }
    machine::setHostAttributes(*host, kept | attr::kArchive);
    return {};
}

}  // namespace platform::shell
