// Open files and volumes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "fs_internal.h"
#include "platform/detail/machine_internal.h"

namespace platform::fs {

namespace attr = machine::attributes;
using detail::fromErrno;
using detail::injected;

namespace {

// The alignment of direct transfers on the file behind `fd`, as its file system reports
// it; without a report, its block size, which covers the sector size. {0, 0} when the file
// system refuses direct transfers.
std::pair<std::uint32_t, std::uint32_t> directAlignment(int fd) {
#ifdef STATX_DIOALIGN
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 &&
        (sx.stx_mask & STATX_DIOALIGN) != 0) {
        if (sx.stx_dio_offset_align == 0 || sx.stx_dio_mem_align == 0) {
            return {0, 0};
        }
        return {sx.stx_dio_offset_align, sx.stx_dio_mem_align};
    }
#endif
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_blksize <= 0) {
        return {0, 0};
    }
    const auto block = static_cast<std::uint32_t>(st.st_blksize);
    return {block, block};
}

}  // namespace

struct File::Impl {
    int fd = -1;
    std::string path;
    std::filesystem::path host;
    machine::Drive drive;
    std::uint32_t access = 0;
    bool volume = false;
    bool archiveMarked = false;
    std::uint64_t volumeSize = 0;

    ~Impl() {
        if (fd >= 0) {
            ::close(fd);
        }
    }

    std::uint64_t position() const {
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        return at < 0 ? 0 : static_cast<std::uint64_t>(at);
    }

    bool aligned(std::uint64_t value) const { return value % drive.sectorSize == 0; }

    // Unbuffered transfers: the offset and memory alignment the file system asks for (0 while
    // the handle is cached) and whether the descriptor bypasses the cache right now.
    std::uint32_t directOffsetAlign = 0;
    std::uint32_t directMemoryAlign = 0;
    bool direct = false;

    // Bytes of a transfer of `size` at `at` from `buffer` that go straight to the disk: its
    // whole sectors when the offset and the buffer are aligned, else none.
    std::size_t directSpan(const void* buffer, std::uint64_t at, std::size_t size) const {
        if (directOffsetAlign == 0 || at % directOffsetAlign != 0 ||
            reinterpret_cast<std::uintptr_t>(buffer) % directMemoryAlign != 0) {
            return 0;
        }
        return size - size % directOffsetAlign;
    }

    // Switches the descriptor between direct and cached transfers. A descriptor that cannot
    // go direct stays cached from then on.
    void useDirect(bool on) {
        if (on == direct) {
            return;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0) {
            direct = on;
        } else if (on) {
            directOffsetAlign = 0;
        }
    }

    // Takes direct transfers where the file system allows them; the handle stays cached
    // otherwise.
    void takeDirect() {
        std::tie(directOffsetAlign, directMemoryAlign) = directAlignment(fd);
        useDirect(directOffsetAlign != 0);
    }

    // After the file system refused a direct transfer: cached from then on. False when the
    // descriptor cannot leave direct transfers.
    bool refuseDirect() {
        useDirect(false);
        directOffsetAlign = 0;
        return !direct;
    }

    // Writes `size` bytes at `at`: the position, which moves on by the bytes written, or with
    // `positional` an offset that leaves the position where it is.
    Error write(std::uint64_t at, bool positional, const void* buffer, std::size_t size,
                std::size_t& done);
};

File::File() = default;
File::~File() = default;
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;

bool File::isOpen() const {
    return impl_ != nullptr;
}
void File::close() {
    impl_.reset();
}

const std::string& File::path() const {
    static const std::string none;
    return impl_ ? impl_->path : none;
}

bool File::unbuffered() const {
    return impl_ && impl_->directOffsetAlign != 0;
}

namespace {

// Serialises the writes that grow files on drives whose size the machine limits.
std::mutex& limitedDriveWrites() {
    static std::mutex writes;
    return writes;
}

Error fileSize(int fd, std::uint64_t& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return fromErrno(errno);
    }
    bytes = static_cast<std::uint64_t>(st.st_size);
    return Error::None;
}

// Room for the file behind `fd` to reach `end` bytes on `drive`. On a drive whose size the
// machine limits, growth is checked and made in one step, as a disk takes its room: `held`
// keeps the lock until the caller has grown the file, so writers on several threads never
// each see the same room. A write within the file needs no room and takes no lock.
Error takeRoom(const machine::Drive& drive, int fd, std::uint64_t end,
               std::unique_lock<std::mutex>& held) {
    if (!drive.capacity && !drive.quota) {
        return Error::None;
    }
    std::uint64_t current = 0;
    if (Error e = fileSize(fd, current); e != Error::None || end <= current) {
        return e;
    }
    held = std::unique_lock(limitedDriveWrites());
    // Another writer may have grown the file meanwhile.
    if (Error e = fileSize(fd, current); e != Error::None || end <= current) {
        return e;
    }
    if (std::optional<std::uint64_t> room = detail::roomLeft(drive);
        room && end - current > *room) {
        return Error::DiskFull;
    }
    return Error::None;
}

int openFlags(const OpenOptions& options) {
    int flags = O_CLOEXEC | ((options.access & access::kWrite) ? O_RDWR : O_RDONLY);
    if (options.writeThrough) {
        flags |= O_DSYNC;
    }
    return flags;
}

// Opens `host` under the share lock and takes this handle's share locks; SharingViolation
// when an open handle forbids it. `created` tells whether the file is new.
Error openShared(const std::filesystem::path& host, int flags, const OpenOptions& options, int& fd,
                 bool& created) {
    detail::ShareGuard guard;
    created = false;
    const int base = (flags & ~O_CREAT) | O_NONBLOCK;
    fd = options.disposition == Disposition::CreateNew ? -1 : ::open(host.c_str(), base);
    if (fd < 0 && (flags & O_CREAT) &&
        (errno == ENOENT || options.disposition == Disposition::CreateNew)) {
        fd = ::open(host.c_str(), base | O_CREAT | O_EXCL, 0644);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) {
            return Error::FileExists;
        }
    }
    if (fd < 0) {
        return fromErrno(errno, Error::AccessDenied);
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        detail::shareConflicts(fd, options.access, options.share)) {
        ::close(fd);
        fd = -1;
        if (created) {
            ::unlink(host.c_str());
        }
        return Error::SharingViolation;
    }
    if (!detail::takeShareLocks(fd, options.access, options.share)) {
        ::close(fd);
        fd = -1;
        return Error::GeneralFailure;
    }
    return Error::None;
}

}  // namespace

Error File::open(std::string_view path, const OpenOptions& options) {
    close();
    if (Error e = injected(Operation::Open, path); e != Error::None) {
        return e;
    }
    if ((options.access & ~(access::kRead | access::kWrite | access::kRemove)) != 0 ||
        (options.disposition == Disposition::TruncateExisting &&
         !(options.access & access::kWrite))) {
        return Error::InvalidParameter;
    }
    const machine::Machine& m = machine::current();
    std::optional<machine::WindowsPath> parsed = machine::parsePathOn(&m, path);
    auto impl = std::make_unique<Impl>();
    impl->access = options.access;

    if (parsed && parsed->isDevice()) {
        // A volume: only image drives give raw access.
        const std::string& name = parsed->device;
        const machine::Drive* drive =
            name.size() == 2 && name[1] == ':' ? m.drive(name[0]) : nullptr;
        if (drive == nullptr) {
            return Error::FileNotFound;
        }
        if (!drive->isImage()) {
            return Error::AccessDenied;
        }
        if (options.disposition != Disposition::OpenExisting &&
            options.disposition != Disposition::OpenAlways) {
            return Error::InvalidParameter;
        }
        struct stat st {};
        if (::stat(drive->image.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return Error::NotReady;
        }
        bool created = false;
        if (Error e = openShared(drive->image, openFlags(options), options, impl->fd, created);
            e != Error::None) {
            return e;
        }
        if (options.unbuffered && injected(Operation::Unbuffered, path) == Error::None) {
            impl->takeDirect();
        }
        impl->volume = true;
        impl->volumeSize = static_cast<std::uint64_t>(st.st_size);
        impl->drive = *drive;
        impl->host = drive->image;
        impl->path = parsed->text();
        impl_ = std::move(impl);
        return Error::None;
    }

    detail::Resolved where;
    if (Error e = detail::resolve(path, where); e != Error::None) {
        return e;
    }
    const bool wantsWrite = (options.access & access::kWrite) != 0;
    const bool empties = options.disposition == Disposition::CreateAlways ||
                         options.disposition == Disposition::TruncateExisting;
    std::optional<std::uint32_t> bits = machine::hostAttributes(where.host);
    if (bits) {
        if (*bits & attr::kDirectory) {
            return Error::AccessDenied;
        }
        if (options.disposition == Disposition::CreateNew) {
            return Error::FileExists;
        }
        if ((*bits & attr::kReadOnly) && (wantsWrite || empties)) {
            return Error::AccessDenied;
        }
    } else if (options.disposition == Disposition::OpenExisting ||
               options.disposition == Disposition::TruncateExisting || where.path.isRoot()) {
        return detail::missing(where.host);
    } else {
        std::error_code ec;
        if (!std::filesystem::is_directory(where.host.parent_path(), ec)) {
            return Error::PathNotFound;
        }
    }
    int flags = openFlags(options);
    if (options.disposition == Disposition::CreateNew ||
        options.disposition == Disposition::CreateAlways ||
        options.disposition == Disposition::OpenAlways) {
        flags |= O_CREAT;
    }
    bool created = false;
    if (Error e = openShared(where.host, flags, options, impl->fd, created); e != Error::None) {
        return e;
    }
    if (empties && !created && ::ftruncate(impl->fd, 0) != 0) {
        return fromErrno(errno, Error::AccessDenied);
    }
    if (created || options.disposition == Disposition::CreateAlways) {
        detail::markCreated(where.host, options.attributes);
        impl->archiveMarked = true;
    }
    if (options.unbuffered && injected(Operation::Unbuffered, path) == Error::None) {
        impl->takeDirect();
    }
    impl->drive = where.drive;
    impl->host = where.host;
    impl->path = where.text;
    impl_ = std::move(impl);
    return Error::None;
}

Error File::reopen(File& other) const {
    other.close();
    if (!impl_) {
        return Error::InvalidHandle;
    }
    if (Error e = injected(Operation::Open, impl_->path); e != Error::None) {
        return e;
    }
    // The open file itself, even where its name has changed since.
    const std::string self = "/proc/self/fd/" + std::to_string(impl_->fd);
    const int status = ::fcntl(impl_->fd, F_GETFL);
    if (status < 0) {
        return fromErrno(errno);
    }
    const int fd = ::open(self.c_str(), (status & (O_ACCMODE | O_DSYNC | O_SYNC)) | O_CLOEXEC);
    if (fd < 0) {
        return fromErrno(errno, Error::AccessDenied);
    }
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->path = impl_->path;
    impl->host = impl_->host;
    impl->drive = impl_->drive;
    impl->access = impl_->access;
    impl->volume = impl_->volume;
    impl->archiveMarked = impl_->archiveMarked;
    impl->volumeSize = impl_->volumeSize;
    if (impl_->directOffsetAlign != 0) {
        impl->takeDirect();
    }
    other.impl_ = std::move(impl);
    return Error::None;
}

Error File::read(void* buffer, std::size_t size, std::size_t& done) {
    done = 0;
    if (!impl_) {
        return Error::InvalidHandle;
    }
    if (Error e = injected(Operation::Read, impl_->path); e != Error::None) {
        return e;
    }
    if (!(impl_->access & access::kRead)) {
        return Error::AccessDenied;
    }
    if (impl_->volume && (!impl_->aligned(impl_->position()) || !impl_->aligned(size))) {
        return Error::InvalidParameter;
    }
    auto* out = static_cast<char*>(buffer);
    const std::uint64_t at = impl_->directOffsetAlign != 0 ? impl_->position() : 0;
    while (done < size) {
        const std::size_t span = impl_->directSpan(out + done, at + done, size - done);
        impl_->useDirect(span != 0);
        ssize_t n = ::read(impl_->fd, out + done, impl_->direct ? span : size - done);
        if (n < 0) {
            if (errno == EINTR || (errno == EINVAL && impl_->direct && impl_->refuseDirect())) {
                continue;
            }
            return fromErrno(errno, Error::ReadFault);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return Error::None;
}

Error File::Impl::write(std::uint64_t at, bool positional, const void* buffer, std::size_t size,
                        std::size_t& done) {
    if (Error e = injected(Operation::Write, path); e != Error::None) {
        return e;
    }
    if (!(access & access::kWrite)) {
        return Error::AccessDenied;
    }
    std::unique_lock<std::mutex> roomTaken;
    if (volume) {
        if (!aligned(at) || !aligned(size)) {
            return Error::InvalidParameter;
        }
        if (at + size > volumeSize) {
            return Error::SectorNotFound;
        }
    } else if (Error e = takeRoom(drive, fd, at + size, roomTaken); e != Error::None) {
        return e;
    }
    // Whole sectors go straight to the disk on an unbuffered handle, the rest through the
    // cache; a file system that refuses a direct write gets it again through the cache.
    const auto* in = static_cast<const char*>(buffer);
    while (done < size) {
        const std::size_t span = directSpan(in + done, at + done, size - done);
        useDirect(span != 0);
        const std::size_t count = direct ? span : size - done;
        ssize_t n = positional ? ::pwrite(fd, in + done, count, static_cast<off_t>(at + done))
                               : ::write(fd, in + done, count);
        if (n < 0) {
            if (errno == EINTR || (errno == EINVAL && direct && refuseDirect())) {
                continue;
            }
            return fromErrno(errno, Error::WriteFault);
        }
        done += static_cast<std::size_t>(n);
    }
    if (!volume && !archiveMarked) {
        archiveMarked = true;
        if (auto bits = machine::hostAttributes(host); bits && !(*bits & attr::kArchive)) {
            machine::setHostAttributes(host, (*bits & attr::kSettable) | attr::kArchive);
        }
    }
    return Error::None;
}

Error File::write(const void* buffer, std::size_t size, std::size_t& done) {
    done = 0;
    if (!impl_) {
        return Error::InvalidHandle;
    }
    return impl_->write(impl_->position(), false, buffer, size, done);
}

Error File::writeAt(std::uint64_t offset, const void* buffer, std::size_t size, std::size_t& done) {
    done = 0;
    if (!impl_) {
        return Error::InvalidHandle;
    }
    return impl_->write(offset, true, buffer, size, done);
}

Error File::seek(std::int64_t offset, Origin origin, std::uint64_t* position) {
    if (!impl_) {
        return Error::InvalidHandle;
    }
    int whence = origin == Origin::Begin     ? SEEK_SET
                 : origin == Origin::Current ? SEEK_CUR
                                             : SEEK_END;
    if (impl_->volume && origin == Origin::End) {
        // A volume's end is the image's size, which may be more than the host file holds.
        offset += static_cast<std::int64_t>(impl_->volumeSize);
        whence = SEEK_SET;
    }
    off_t at = ::lseek(impl_->fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        return Error::InvalidParameter;
    }
    if (position != nullptr) {
        *position = static_cast<std::uint64_t>(at);
    }
    return Error::None;
}

Error File::size(std::uint64_t& bytes) const {
    bytes = 0;
    if (!impl_) {
        return Error::InvalidHandle;
    }
    if (impl_->volume) {
        bytes = impl_->volumeSize;
        return Error::None;
    }
    return fileSize(impl_->fd, bytes);
}

Error File::setEnd() {
    if (!impl_) {
        return Error::InvalidHandle;
    }
    if (Error e = injected(Operation::SetEnd, impl_->path); e != Error::None) {
        return e;
    }
    if (impl_->volume || !(impl_->access & access::kWrite)) {
        return Error::AccessDenied;
    }
    const std::uint64_t at = impl_->position();
    std::unique_lock<std::mutex> roomTaken;
    if (Error e = takeRoom(impl_->drive, impl_->fd, at, roomTaken); e != Error::None) {
        return e;
    }
    if (::ftruncate(impl_->fd, static_cast<off_t>(at)) != 0) {
        return fromErrno(errno, Error::WriteFault);
    }
    return Error::None;
}

Error File::flush() {
    if (!impl_) {
        return Error::InvalidHandle;
    }
    if (::fsync(impl_->fd) != 0) {
        return fromErrno(errno, Error::WriteFault);
    }
    return Error::None;
}

}  // namespace platform::fs
