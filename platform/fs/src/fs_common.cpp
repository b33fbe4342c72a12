/*
 * Common ground for the file system calls: error texts, the test fault hook, translation of errno
 * values, path resolution, share modes and name patterns. An open in fs_file.cpp passes through it
 * in a fixed order: the hook may fail the call first, the path is resolved to a host file, and
 * then, under one ShareGuard, shareConflicts looks at the locks of other handles before
 * takeShareLocks adds this handle's own. The hook is shared by the whole process behind a mutex,
 * while share modes live as locks on the host files, so they hold between processes and vanish
 * with the descriptor.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <mutex>

#include "fs_internal.h"
#include "platform/detail/machine_internal.h"
#include "platform/text.h"

namespace platform::fs {

std::string errorText(Error error) {
    switch (error) {
        case Error::None:
            return "The operation completed successfully.";
        case Error::FileNotFound:
            return "The system cannot find the file specified.";
        case Error::PathNotFound:
            return "The system cannot find the path specified.";
        case Error::AccessDenied:
            return "Access is denied.";
        case Error::InvalidHandle:
            return "The handle is invalid.";
        case Error::NotSameDevice:
            return "The system cannot move the file to a different disk drive.";
        case Error::NoMoreFiles:
            return "There are no more files.";
        case Error::WriteProtect:
            return "The media is write protected.";
        case Error::NotReady:
            return "The device is not ready.";
        case Error::SectorNotFound:
            return "The drive cannot find the sector requested.";
        case Error::WriteFault:
            return "The system cannot write to the specified device.";
        case Error::ReadFault:
            return "The system cannot read from the specified device.";
        case Error::GeneralFailure:
            return "A device attached to the system is not functioning.";
        case Error::SharingViolation:
            return "The process cannot access the file because it is being used by another "
                   "process.";
        case Error::NotSupported:
            return "The request is not supported.";
        case Error::FileExists:
            return "The file exists.";
        case Error::InvalidParameter:
            return "The parameter is incorrect.";
        case Error::DiskFull:
            return "There is not enough space on the disk.";
        case Error::InvalidName:
            return "The filename, directory name, or volume label syntax is incorrect.";
        case Error::DirNotEmpty:
            return "The directory is not empty.";
        case Error::AlreadyExists:
            return "Cannot create a file when that file already exists.";
        case Error::Directory:
            return "The directory name is invalid.";
    }
    // Reached by numbers outside the enumeration, which a cast can produce: 1234 gives "Error
    // 1234.".
    return "Error " + std::to_string(code(error)) + ".";
}

namespace {

std::mutex g_hookMutex;
FaultHook g_hook;

}  // namespace

// The previous hook is kept and put back by the destructor, so nested faults must end in the
// reverse order of their creation.
ScopedFault::ScopedFault(FaultHook hook) {
    std::lock_guard lock(g_hookMutex);
    previous_ = std::move(g_hook);
    g_hook = std::move(hook);
}

ScopedFault::~ScopedFault() {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(previous_);
}

namespace detail {

Error injected(Operation operation, std::string_view path) {
    // The hook is copied under the lock but called outside it, so it may itself use file functions
    // or set another fault without deadlocking on the mutex.
    FaultHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    return hook ? hook(operation, path) : Error::None;
}

// `fallback` answers only for errno values not listed here; callers pass the one that fits their
// operation, such as ReadFault for a read.
Error fromErrno(int error, Error fallback) {
    switch (error) {
        case 0:
            return Error::None;
        case ENOENT:
            return Error::FileNotFound;
        case ENOTDIR:
            return Error::PathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return Error::AccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Error::DiskFull;
        case EEXIST:
            return Error::AlreadyExists;
        case ENOTEMPTY:
            return Error::DirNotEmpty;
        case EXDEV:
            return Error::NotSameDevice;
        case EROFS:
            return Error::WriteProtect;
        case ENAMETOOLONG:
            return Error::InvalidName;
        case EINVAL:
            return Error::InvalidParameter;
        case EBUSY:
        case ETXTBSY:
            return Error::SharingViolation;
        case ENOTSUP:
            return Error::NotSupported;
        default:
            return fallback;
    }
}

Error resolve(std::string_view path, Resolved& out) {
    const machine::Machine& m = machine::current();
    std::optional<machine::WindowsPath> parsed = machine::parsePathOn(&m, path);
    if (!parsed || parsed->isDevice()) {
        return Error::PathNotFound;
    }
    for (const std::string& part : parsed->parts) {
        if (!machine::isValidName(part)) {
            return Error::InvalidName;
        }
    }
    const machine::Drive* drive = m.drive(parsed->drive);
    if (drive == nullptr) {
        return Error::PathNotFound;
    }
    if (drive->isImage()) {
        return Error::NotReady;
    }
    std::optional<std::filesystem::path> host = m.toHost(*parsed);
    if (!host) {
        return Error::PathNotFound;
    }
    // `out` is written only once every check has passed. The text is taken before the parsed path
    // is moved away.
    out.drive = *drive;
    out.host = std::move(*host);
    out.text = parsed->text();
    out.path = std::move(*parsed);
    return Error::None;
}

// Chooses between the two "not found" errors: for C:\a\b.txt the result is FileNotFound when
// folder a exists and PathNotFound when it does not.
Error missing(const std::filesystem::path& host) {
    std::error_code ec;
    return std::filesystem::is_directory(host.parent_path(), ec) ? Error::FileNotFound
                                                                 : Error::PathNotFound;
}

// Lock bytes far past any file's data: which access each handle holds, and which access it
// denies to others.
namespace {

constexpr off_t kLockBase = off_t{1} << 62;
// The position in this table picks the lock byte, so all processes must agree on the order. Write
// has index 1: holding it locks kLockBase + 1, denying it locks kLockBase + 4.
constexpr std::uint32_t kKinds[] = {access::kRead, access::kWrite, access::kRemove};

off_t holdsByte(int kind) {
    return kLockBase + kind;
}
off_t deniesByte(int kind) {
    return kLockBase + 3 + kind;
}

bool lockedByOthers(int fd, off_t byte) {
    // Asks whether a write lock could be placed, without placing it. A write lock collides with
    // the read locks that handles keep here, but not with those of this same open file
    // description.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        return false;
    }
    return probe.l_type != F_UNLCK;
}

bool readLock(int fd, off_t byte) {
    // Read locks, so that many handles can hold or deny the same access at once. They need a
    // descriptor open for reading, which is why openFlags uses O_RDWR for write access.
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::mutex g_shareMutex;
thread_local int t_shareDepth = 0;

}  // namespace

ShareGuard::ShareGuard() {
    // Only the outermost guard of a thread locks; a nested one would wait for its own thread
    // forever. The mutex keeps threads apart, the file lock processes. A guard must end on the
    // thread that made it.
    if (t_shareDepth++ > 0) {
        return;
    }
    g_shareMutex.lock();
    std::filesystem::path file = machine::lockFile(machine::current(), "share.lock");
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

ShareGuard::~ShareGuard() {
    if (--t_shareDepth > 0) {
        return;
    }
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
    g_shareMutex.unlock();
}

// A handle without read, write or remove access (one that only looks at the file) takes
// no part in sharing: it neither conflicts nor denies.
bool shareConflicts(int fd, std::uint32_t wanted, std::uint32_t shared) {
    if (wanted == 0) {
        return false;
    }
    // Sharing is checked both ways: what this handle wants against what others deny, and what it
    // does not share against what others hold. Opening for read with share read fails while
    // another handle has write access, because byte kLockBase + 1 is locked.
    for (int k = 0; k < 3; ++k) {
        if ((wanted & kKinds[k]) && lockedByOthers(fd, deniesByte(k))) {
            return true;
        }
        if (!(shared & kKinds[k]) && lockedByOthers(fd, holdsByte(k))) {
            return true;
        }
    }
    return false;
}

bool takeShareLocks(int fd, std::uint32_t wanted, std::uint32_t shared) {
    if (wanted == 0) {
        return true;
    }
    // Must run under the same ShareGuard as the conflict check, or two openers could both find the
    // file free. Read and write access with share read locks bytes 0, 1, 4 and 5 past kLockBase.
    // After a failure some locks may be held; closing the descriptor drops them.
    for (int k = 0; k < 3; ++k) {
        if ((wanted & kKinds[k]) && !readLock(fd, holdsByte(k))) {
            return false;
        }
        if (!(shared & kKinds[k]) && !readLock(fd, deniesByte(k))) {
            return false;
        }
    }
    return true;
}

bool conflictsAt(const std::filesystem::path& host, std::uint32_t wanted, std::uint32_t shared) {
    // A fresh open file description, so handles of this very process count as others too. Closing
    // it leaves their locks alone, unlike classic record locks. A file that cannot be opened
    // counts as free of conflicts.
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    bool conflicts = shareConflicts(fd, wanted, shared);
    ::close(fd);
    return conflicts;
}

std::uint64_t usedBytes(const std::filesystem::path& folder) {
    std::uint64_t used = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Links are ruled out first because is_regular_file follows them and would count the
        // target's size.
        if (!it->is_symlink(ec) && it->is_regular_file(ec)) {
            used += it->file_size(ec);
        }
    }
    return used;
}

void markCreated(const std::filesystem::path& host, std::uint32_t requested) {
    machine::setHostAttributes(
        host, (requested & machine::attributes::kSettable) | machine::attributes::kArchive);
}

}  // namespace detail

namespace {

// "*" any run, "?" one character or none at the end of the name or before a dot.
bool matchFrom(std::string_view pattern, std::string_view name) {
    // Walks both strings and remembers only the last "*". On a mismatch that star takes one more
    // character and matching resumes behind it. "*.txt" against "a.b.txt" fails at the first dot,
    // then succeeds once the star covers "a.b".
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size() || p < pattern.size()) {
        if (p < pattern.size()) {
            char c = pattern[p];
            if (c == '*') {
                starP = p++;
                starN = n;
                continue;
            }
            if (c == '?') {
                if (n < name.size() && name[n] != '.') {
                    ++p;
                    ++n;
                    continue;
                }
                // At the end of the name or at a dot "?" may stand for nothing.
                ++p;
                continue;
            }
            if (n < name.size() && text::upper(c) == text::upper(name[n])) {
                ++p;
                ++n;
                continue;
            }
        }
        // Once the star has taken the whole name there is nothing left to try, which ends the
        // retries.
        if (starP != std::string_view::npos && starN < name.size()) {
            p = starP + 1;
            n = ++starN;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

bool matchesPattern(std::string_view pattern, std::string_view name) {
    // Handled apart because plain matching of "*.*" would demand a dot and miss "README".
    if (pattern == "*" || pattern == "*.*") {
        return true;
    }
    // Lets "report.*" match "report". When the stem alone does not match, the full pattern is
    // still tried below, which finds "report.txt".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        matchFrom(pattern.substr(0, pattern.size() - 2), name)) {
        return true;
    }
    // "*." matches "README" but not "a.txt". Patterns made of dots alone, "." and "..", are left
    // to plain matching, since this rule would refuse the very names they spell.
    if (!pattern.empty() && pattern.back() == '.' &&
        pattern.find_first_not_of('.') != std::string_view::npos) {
        return name.find('.') == std::string_view::npos &&
               matchFrom(pattern.substr(0, pattern.size() - 1), name);
    }
    return matchFrom(pattern, name);
}

}  // namespace platform::fs
