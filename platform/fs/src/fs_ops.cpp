// Attributes, copy, move, delete, folders and find-first/next.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "fs_internal.h"
#include "platform/text.h"

namespace platform::fs {

namespace attr = machine::attributes;
using detail::fromErrno;
using detail::injected;
using detail::Resolved;

namespace {

clock::WallTime wallTime(const struct timespec& ts) {
    return clock::WallTime(std::chrono::duration_cast<clock::WallTime::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool hostExists(const std::filesystem::path& host) {
    struct stat st {};
    return ::lstat(host.c_str(), &st) == 0;
}

bool isFolder(const std::filesystem::path& host) {
    std::error_code ec;
    return std::filesystem::is_directory(host, ec);
}

// Resolves a path that must name something that exists.
Error resolveExisting(std::string_view path, Resolved& where, std::uint32_t& bits) {
    if (Error e = detail::resolve(path, where); e != Error::None) {
        return e;
    }
    std::optional<std::uint32_t> found = machine::hostAttributes(where.host);
    if (!found) {
        return detail::missing(where.host);
    }
    bits = *found;
    return Error::None;
}

// Whether the host's file system refuses the rename without replacing, as FUSE file systems
// (ntfs-3g, fusefat) do with EINVAL.
bool refusesNoReplace(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// Whether it refuses a link to a file, as FAT does.
bool refusesLinks(int error) {
    return error == EPERM || error == EMLINK || error == ENOSYS || error == EOPNOTSUPP ||
           error == ENOTSUP;
}

// Renames a host file or folder to a name that must not exist yet: never replaces what is
// there (EEXIST). The host's rename without replacing does it in one step; a file system
// that refuses it gets a link under the new name and the removal of the old one; one that
// refuses links too (and every folder there) gets a look and a plain rename under the
// machine's share lock, which every create, rename and delete of the machine's programs
// takes. Returns 0 or the errno of the failure.
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (!refusesNoReplace(errno)) {
        return errno;
    }
    struct stat source {};
    if (::lstat(from.c_str(), &source) != 0) {
        return errno;
    }
    if (!S_ISDIR(source.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) {
                return 0;
            }
            const int failure = errno;
            ::unlink(to.c_str());
            return failure;
        }
        // A name that exists may be this file's under another letter case.
        const int failure = errno;
        if (failure == EEXIST ? !sameFile(from, to) : !refusesLinks(failure)) {
            return failure;
        }
    }
    detail::ShareGuard guard;
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0 &&
        (there.st_dev != source.st_dev || there.st_ino != source.st_ino)) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string temporaryName() {
    static std::atomic<unsigned> serial{0};
    // A ':' keeps the file out of every listing the programs see.
    return ".qvcopy:" + std::to_string(::getpid()) + ":" + std::to_string(serial++);
}

}  // namespace

Error attributes(std::string_view path, std::uint32_t& bits) {
    bits = 0;
    Resolved where;
    return resolveExisting(path, where, bits);
}

Error setAttributes(std::string_view path, std::uint32_t bits) {
    if (Error e = injected(Operation::SetAttributes, path); e != Error::None) {
        return e;
    }
    Resolved where;
    std::uint32_t old = 0;
    if (Error e = resolveExisting(path, where, old); e != Error::None) {
        return e;
    }
    if (auto ec = machine::setHostAttributes(where.host, bits)) {
        return fromErrno(ec.value(), Error::AccessDenied);
    }
    return Error::None;
}

Error deleteFile(std::string_view path) {
    if (Error e = injected(Operation::Delete, path); e != Error::None) {
        return e;
    }
    Resolved where;
    std::uint32_t bits = 0;
    if (Error e = resolveExisting(path, where, bits); e != Error::None) {
        return e;
    }
    if (bits & (attr::kDirectory | attr::kReadOnly)) {
        return Error::AccessDenied;
    }
    detail::ShareGuard guard;
    if (detail::conflictsAt(where.host, access::kRemove,
                            share::kRead | share::kWrite | share::kRemove)) {
        return Error::SharingViolation;
    }
    if (::unlink(where.host.c_str()) != 0) {
        return fromErrno(errno, Error::AccessDenied);
    }
    return Error::None;
}

Error createFolder(std::string_view path) {
    if (Error e = injected(Operation::CreateFolder, path); e != Error::None) {
        return e;
    }
    Resolved where;
    if (Error e = detail::resolve(path, where); e != Error::None) {
        return e;
    }
    if (hostExists(where.host)) {
        return Error::AlreadyExists;
    }
    if (!isFolder(where.host.parent_path())) {
        return Error::PathNotFound;
    }
    if (::mkdir(where.host.c_str(), 0755) != 0) {
        return fromErrno(errno, Error::AccessDenied);
    }
    return Error::None;
}

Error removeFolder(std::string_view path) {
    if (Error e = injected(Operation::RemoveFolder, path); e != Error::None) {
        return e;
    }
    Resolved where;
    std::uint32_t bits = 0;
    if (Error e = resolveExisting(path, where, bits); e != Error::None) {
        return e;
    }
    if (!(bits & attr::kDirectory)) {
        return Error::Directory;
    }
    if (where.path.isRoot() || (bits & attr::kReadOnly)) {
        return Error::AccessDenied;
    }
    if (::rmdir(where.host.c_str()) != 0) {
        return fromErrno(errno, Error::AccessDenied);
    }
    return Error::None;
}

Error copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    if (Error e = injected(Operation::Copy, to); e != Error::None) {
        return e;
    }
    File source;
    if (Error e = source.open(from, {access::kRead, share::kRead, Disposition::OpenExisting});
        e != Error::None) {
        return e;
    }
    Resolved target;
    if (Error e = detail::resolve(to, target); e != Error::None) {
        return e;
    }
    std::uint32_t sourceBits = 0;
    attributes(from, sourceBits);
    std::uint64_t oldSize = 0;
    if (std::optional<std::uint32_t> bits = machine::hostAttributes(target.host)) {
        if (failIfExists) {
            return Error::FileExists;
        }
        if (*bits & (attr::kDirectory | attr::kReadOnly)) {
            return Error::AccessDenied;
        }
        detail::ShareGuard guard;
        if (detail::conflictsAt(target.host, access::kWrite, share::kRead)) {
            return Error::SharingViolation;
        }
        std::error_code ec;
        oldSize = std::filesystem::file_size(target.host, ec);
    } else if (!isFolder(target.host.parent_path())) {
        return Error::PathNotFound;
    }
    std::uint64_t size = 0;
    source.size(size);
    if (std::optional<std::uint64_t> room = detail::roomLeft(target.drive);
        room && size > *room + oldSize) {
        return Error::DiskFull;
    }

    // Copy into a hidden file beside the target, then put it in the target's place.
    const std::filesystem::path temp = target.host.parent_path() / temporaryName();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fromErrno(errno, Error::AccessDenied);
    }
    Error result = Error::None;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        std::size_t got = 0;
        if (Error e = source.read(buffer.data(), buffer.size(), got); e != Error::None) {
            result = e;
            break;
        }
        if (got == 0) {
            break;
        }
        if (Error e = injected(Operation::Write, to); e != Error::None) {
            result = e;
            break;
        }
        for (std::size_t put = 0; put < got;) {
            ssize_t n = ::write(fd, buffer.data() + put, got - put);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                result = fromErrno(errno, Error::WriteFault);
                break;
            }
            put += static_cast<std::size_t>(n);
        }
        if (result != Error::None) {
            break;
        }
    }
    if (result == Error::None) {
        struct stat st {};
        Resolved origin;
        if (detail::resolve(from, origin) == Error::None && ::stat(origin.host.c_str(), &st) == 0) {
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(fd, times);
        }
        if (::fsync(fd) != 0) {
            result = fromErrno(errno, Error::WriteFault);
        }
    }
    if (::close(fd) != 0 && result == Error::None) {
        result = fromErrno(errno, Error::WriteFault);
    }
    if (result == Error::None) {
        int failure = 0;
        if (failIfExists) {
            failure = renameWithoutReplacing(temp, target.host);
        } else if (::rename(temp.c_str(), target.host.c_str()) != 0) {
            failure = errno;
        }
        if (failure != 0) {
            result =
                failure == EEXIST ? Error::FileExists : fromErrno(failure, Error::AccessDenied);
        }
    }
    if (result != Error::None) {
        ::unlink(temp.c_str());
        return result;
    }
    detail::markCreated(target.host, sourceBits);
    return Error::None;
}

Error moveFile(std::string_view from, std::string_view to) {
    if (Error e = injected(Operation::Move, from); e != Error::None) {
        return e;
    }
    Resolved source;
    std::uint32_t bits = 0;
    if (Error e = resolveExisting(from, source, bits); e != Error::None) {
        return e;
    }
    Resolved target;
    if (Error e = detail::resolve(to, target); e != Error::None) {
        return e;
    }
    if (source.path.isRoot() || target.path.isRoot()) {
        return Error::AccessDenied;
    }
    std::filesystem::path destination = target.host;
    if (hostExists(target.host)) {
        if (!sameFile(source.host, target.host)) {
            return Error::AlreadyExists;
        }
        // The same file under another letter case: a rename of the name's case.
        destination = target.host.parent_path() / target.path.parts.back();
        if (destination == source.host) {
            return Error::None;
        }
    } else if (!isFolder(target.host.parent_path())) {
        return Error::PathNotFound;
    }
    const bool folder = (bits & attr::kDirectory) != 0;
    if (folder && source.drive.letter != target.drive.letter) {
        return Error::NotSameDevice;
    }
    int failure = 0;
    {
        detail::ShareGuard guard;
        if (!folder && detail::conflictsAt(source.host, access::kRemove,
                                           share::kRead | share::kWrite | share::kRemove)) {
            return Error::SharingViolation;
        }
        failure = renameWithoutReplacing(source.host, destination);
        if (failure == 0) {
            return Error::None;
        }
    }
    if (failure == EEXIST) {
        return Error::AlreadyExists;
    }
    if (failure != EXDEV || folder) {
        return fromErrno(failure, Error::AccessDenied);
    }
    // Another host file system: copy, then delete the original; undo the copy when the
    // original cannot go.
    if (Error e = copyFile(from, to, true); e != Error::None) {
        return e;
    }
    if (bits & attr::kReadOnly) {
        machine::setHostAttributes(source.host, bits & ~attr::kReadOnly);
    }
    if (Error e = deleteFile(from); e != Error::None) {
        machine::setHostAttributes(source.host, bits);
        ::unlink(target.host.c_str());
        return e;
    }
    machine::setHostAttributes(target.host, bits);
    return Error::None;
}

Error Finder::first(std::string_view pattern, FindData& data) {
    close();
    std::size_t cut = pattern.find_last_of("\\/");
    std::string folder;
    std::string_view name;
    if (cut != std::string_view::npos) {
        folder = std::string(pattern.substr(0, cut + 1));
        name = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        folder = std::string(pattern.substr(0, 2)) + "\\";
        name = pattern.substr(2);
    } else {
        folder = ".";
        name = pattern;
    }
    if (name.empty()) {
        return Error::FileNotFound;
    }
    Resolved where;
    if (Error e = detail::resolve(folder, where); e != Error::None) {
        return e;
    }
    if (!isFolder(where.host)) {
        return Error::PathNotFound;
    }
    auto add = [&](const std::string& entryName, const std::filesystem::path& host) {
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0) {
            return;  // a dangling link
        }
        FindData entry;
        entry.name = entryName;
        entry.attributes = machine::hostAttributes(host).value_or(attr::kNormal);
        entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
        entry.created = wallTime(st.st_ctim);
        entry.accessed = wallTime(st.st_atim);
        entry.modified = wallTime(st.st_mtim);
        entries_.push_back(std::move(entry));
    };
    if (!where.path.isRoot()) {
        for (const char* dots : {".", ".."}) {
            if (matchesPattern(name, dots)) {
                add(dots, dots[1] == '\0' ? where.host : where.host.parent_path());
            }
        }
    }
    const std::size_t dotEntries = entries_.size();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(where.host, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string entryName = it->path().filename().string();
        if (machine::isValidName(entryName) && matchesPattern(name, entryName)) {
            add(entryName, it->path());
        }
    }
    auto upperLess = [](const FindData& a, const FindData& b) {
        return text::lessNoCase(a.name, b.name);
    };
    std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(dotEntries), entries_.end(),
              upperLess);
    if (entries_.empty()) {
        return Error::FileNotFound;
    }
    open_ = true;
    data = entries_[0];
    next_ = 1;
    return Error::None;
}

Error Finder::next(FindData& data) {
    if (!open_) {
        return Error::InvalidHandle;
    }
    if (next_ >= entries_.size()) {
        return Error::NoMoreFiles;
    }
    data = entries_[next_++];
    return Error::None;
}

void Finder::close() {
    entries_.clear();
    next_ = 0;
    open_ = false;
}

}  // namespace platform::fs
