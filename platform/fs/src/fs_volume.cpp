// Drives and volumes: volume information, drive types, free space, raw sectors.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>

#include "fs_internal.h"
#include "platform/detail/machine_internal.h"
#include "platform/text.h"

namespace platform::fs {
namespace {

// The drive of a root path ("C:\", "C:", "c:/").
const machine::Drive* driveOfRoot(std::string_view root) {
    const machine::Machine& m = machine::current();
    std::optional<machine::WindowsPath> parsed = machine::parsePathOn(&m, root);
    if (!parsed || parsed->isDevice() || !parsed->isRoot() || root.size() < 2 || root[1] != ':') {
        return nullptr;
    }
    return m.drive(parsed->drive);
}

// Whether the drive's image or folder is there.
bool present(const machine::Drive& drive) {
    struct stat st {};
    if (drive.isImage()) {
        return ::stat(drive.image.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    return ::stat(drive.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drive of a root that is there, after the fault hook.
Error readyDrive(Operation operation, std::string_view root, const machine::Drive*& drive) {
    if (Error e = detail::injected(operation, root); e != Error::None) {
        return e;
    }
    drive = driveOfRoot(root);
    if (drive == nullptr) {
        return Error::PathNotFound;
    }
    return present(*drive) ? Error::None : Error::NotReady;
}

std::string volumeName(char letter) {
    return std::string("\\\\.\\") + letter + ":";
}

Error sectorIo(char drive, std::uint64_t firstSector, std::uint32_t count, void* buffer,
               bool writing) {
    const machine::Drive* d = machine::current().drive(drive);
    if (d == nullptr) {
        return Error::FileNotFound;
    }
    File volume;
    OpenOptions options;
    options.access = writing ? access::kRead | access::kWrite : access::kRead;
    options.share = share::kRead | share::kWrite;
    if (Error e = volume.open(volumeName(d->letter), options); e != Error::None) {
        return e;
    }
    const std::uint64_t bytes = std::uint64_t{count} * d->sectorSize;
    if (Error e =
            volume.seek(static_cast<std::int64_t>(firstSector * d->sectorSize), Origin::Begin);
        e != Error::None) {
        return e;
    }
    std::size_t done = 0;
    Error e = writing ? volume.write(buffer, bytes, done) : volume.read(buffer, bytes, done);
    if (e == Error::None && done != bytes) {
        return Error::SectorNotFound;
    }
    return e;
}

}  // namespace

namespace detail {

Error spaceOf(const machine::Drive& drive, FreeSpace& space) {
    struct statvfs vfs {};
    if (::statvfs(drive.folder.c_str(), &vfs) != 0) {
        return fromErrno(errno, Error::NotReady);
    }
    space.total = std::uint64_t{vfs.f_blocks} * vfs.f_frsize;
    space.free = std::uint64_t{vfs.f_bfree} * vfs.f_frsize;
    space.availableToUser = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
    if (drive.capacity || drive.quota) {
        const std::uint64_t used = usedBytes(drive.folder);
        auto left = [used](std::uint64_t limit) { return limit > used ? limit - used : 0; };
        if (drive.capacity) {
            space.total = *drive.capacity;
            space.free = std::min(space.free, left(*drive.capacity));
        }
        space.availableToUser = std::min(space.availableToUser, space.free);
        if (drive.quota) {
            space.availableToUser = std::min(space.availableToUser, left(*drive.quota));
        }
    }
    return Error::None;
}

std::optional<std::uint64_t> roomLeft(const machine::Drive& drive) {
    FreeSpace space;
    if ((!drive.capacity && !drive.quota) || spaceOf(drive, space) != Error::None) {
        return std::nullopt;
    }
    return space.availableToUser;
}

}  // namespace detail

Error volumeInformation(std::string_view root, VolumeInfo& info) {
    info = VolumeInfo{};
    const machine::Drive* drive = nullptr;
    if (Error e = readyDrive(Operation::VolumeInformation, root, drive); e != Error::None) {
        return e;
    }
    info.label = machine::volumeLabel(*drive);
    info.serial = drive->serial;
    info.fileSystem = drive->fileSystem;
    info.maxComponentLength = 255;
    // Case-preserved and Unicode names; NTFS adds persistent access lists.
    info.flags = 0x2 | 0x4 | (platform::text::equalNoCase(drive->fileSystem, "NTFS") ? 0x8 : 0);
    return Error::None;
}

machine::DriveType driveType(std::string_view root) {
    const machine::Drive* drive = driveOfRoot(root);
    return drive == nullptr ? machine::DriveType::NoRootFolder : drive->type;
}

std::uint32_t logicalDrives() {
    std::uint32_t mask = 0;
    for (const machine::Drive& d : machine::current().drives()) {
        mask |= 1u << (d.letter - 'A');
    }
    return mask;
}

Error freeSpace(std::string_view root, FreeSpace& space) {
    space = FreeSpace{};
    const machine::Drive* drive = nullptr;
    if (Error e = readyDrive(Operation::FreeSpace, root, drive); e != Error::None) {
        return e;
    }
    if (drive->isImage()) {
        std::error_code ec;
        space.total = std::filesystem::file_size(drive->image, ec);
        return Error::None;  // an image holds no file system to fill
    }
    return detail::spaceOf(*drive, space);
}

Error readSectors(char drive, std::uint64_t firstSector, std::uint32_t count, void* buffer) {
    return sectorIo(drive, firstSector, count, buffer, false);
}

Error writeSectors(char drive, std::uint64_t firstSector, std::uint32_t count, const void* buffer) {
    return sectorIo(drive, firstSector, count, const_cast<void*>(buffer), true);
}

}  // namespace platform::fs
