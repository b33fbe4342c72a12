// The VWIN32 device of the 9x family over the machine's image drives.
#include "platform/text.h"
#include "platform/vwin32.h"

#include "fs_internal.h"
#include "platform/machine.h"

namespace platform::fs::vwin32 {

namespace {

constexpr std::uint32_t kGenericIoctl = 0x440D;
constexpr std::uint32_t kLockVolume = 0x4A;
constexpr std::uint32_t kUnlockVolume = 0x6A;
constexpr std::uint32_t kExtendedReadWrite = 0x7305;
constexpr std::uint32_t kUsePacket = 0xFFFF;

void fail(Registers& r, std::uint32_t error) {
    r.eax = error;
    r.flags |= kCarry;
}

void succeed(Registers& r) {
    r.flags &= ~kCarry;
}

std::uint32_t dosErrorOf(Error e) {
    switch (e) {
        case Error::SectorNotFound:
        case Error::InvalidParameter:
            return doserror::kSectorNotFound;
        case Error::WriteProtect:
        case Error::AccessDenied:
            return doserror::kWriteProtect;
        case Error::ReadFault:
            return doserror::kReadFault;
        default:
            return doserror::kWriteFault;
    }
}

// The image drive of a drive number counted from 1 (A: = 1); 0 when there is none.
char letterOf(std::uint32_t number) {
    if (number < 1 || number > 26) {
        return 0;
    }
    const char letter = static_cast<char>('A' + number - 1);
    return machine::current().drive(letter) != nullptr ? letter : 0;
}

}  // namespace

Device::~Device() {
    close();
}

Error Device::open() {
    if (machine::current().osVersion().isNtFamily()) {
        return Error::FileNotFound;
    }
    open_ = true;
    return Error::None;
}

void Device::close() {
    volumes_.clear();
    locks_.clear();
    open_ = false;
}

bool Device::call(Service service, Registers& r, DiskIoPacket* packet) {
    if (!open_) {
        return false;
    }
    switch (service) {
        case Service::DosIoctl:
            ioctl(r);
            return true;
        case Service::AbsoluteRead:
        case Service::AbsoluteWrite: {
            // AL: the drive counted from 0.
            const char letter = letterOf((r.eax & 0xFF) + 1);
            if (letter == 0) {
                fail(r, doserror::kInvalidDrive);
                return true;
            }
            transfer(r, packet, letter, service == Service::AbsoluteWrite, false);
            return true;
        }
        case Service::DriveFunctions: {
            if ((r.eax & 0xFFFF) != kExtendedReadWrite) {
                fail(r, doserror::kInvalidFunction);
                return true;
            }
            const char letter = letterOf(r.edx & 0xFF);
            if (letter == 0) {
                fail(r, doserror::kInvalidDrive);
                return true;
            }
            transfer(r, packet, letter, (r.esi & 1) != 0, true);
            return true;
        }
    }
    return false;
}

void Device::ioctl(Registers& r) {
    if ((r.eax & 0xFFFF) != kGenericIoctl) {
        fail(r, doserror::kInvalidFunction);
        return;
    }
    const std::uint32_t category = (r.ecx >> 8) & 0xFF;
    const std::uint32_t minor = r.ecx & 0xFF;
    const char letter = letterOf(r.ebx & 0xFF);
    if ((category != 0x08 && category != 0x48) ||
        (minor != kLockVolume && minor != kUnlockVolume)) {
        fail(r, doserror::kInvalidFunction);
        return;
    }
    if (letter == 0) {
        fail(r, doserror::kInvalidDrive);
        return;
    }
    const char drive[] = {letter, ':', '\0'};
    if (Error e = detail::injected(minor == kLockVolume ? Operation::LockVolume
                                                        : Operation::UnlockVolume,
                                   drive);
        e != Error::None) {
        fail(r, static_cast<std::uint32_t>(e));
        return;
    }
    if (minor == kLockVolume) {
        locks_[letter] = (r.ebx >> 8) & 0xFF;
        succeed(r);
        return;
    }
    if (locks_.erase(letter) == 0) {
        fail(r, doserror::kAccessDenied);  // nothing to unlock
        return;
    }
    volumes_.erase(letter);
    succeed(r);
}

File* Device::volumeOf(char letter, bool writing) {
    auto it = volumes_.find(letter);
    if (it != volumes_.end()) {
        return &it->second;
    }
    File volume;
    OpenOptions options;
    options.access = writing ? access::kRead | access::kWrite : access::kRead;
    options.share = share::kRead | share::kWrite;
    options.writeThrough = true;
    options.unbuffered = true;
    if (volume.open(std::string("\\\\.\\") + letter + ":", options) != Error::None) {
        return nullptr;
    }
    return &volumes_.emplace(letter, std::move(volume)).first->second;
}

void Device::transfer(Registers& r, DiskIoPacket* packet, char letter, bool writing,
                      bool extended) {
    const machine::Drive* drive = machine::current().drive(letter);
    if ((r.ecx & 0xFFFF) != kUsePacket || packet == nullptr || packet->buffer == nullptr) {
        fail(r, doserror::kInvalidFunction);
        return;
    }
    // This family knows FAT only; interrupts 25h and 26h reach no FAT32 volume.
    const std::string& fileSystem = drive->fileSystem;
    const bool fat32 = text::equalNoCase(fileSystem, "FAT32");
    if (!drive->isImage() || !(fat32 || text::equalNoCase(fileSystem, "FAT")) ||
        (fat32 && !extended)) {
        fail(r, doserror::kWrongMedia);
        return;
    }
    if (writing && locks_.find(letter) == locks_.end()) {
        fail(r, doserror::kAccessDenied);
        return;
    }
    // A read opens the volume for the one request; a write keeps it open while the lock
    // lasts.
    File once;
    File* volume = nullptr;
    if (writing) {
        volume = volumeOf(letter, true);
    } else if (auto it = volumes_.find(letter); it != volumes_.end()) {
        volume = &it->second;
    } else {
        OpenOptions options;
        options.share = share::kRead | share::kWrite;
        if (once.open(std::string("\\\\.\\") + letter + ":", options) == Error::None) {
            volume = &once;
        }
    }
    if (volume == nullptr) {
        fail(r, writing ? doserror::kWriteFault : doserror::kReadFault);
        return;
    }
    const std::uint64_t bytes = std::uint64_t{packet->sectorCount} * drive->sectorSize;
    if (bytes > packet->bufferBytes) {
        fail(r, doserror::kInvalidFunction);
        return;
    }
    Error e = volume->seek(
        static_cast<std::int64_t>(std::uint64_t{packet->startSector} * drive->sectorSize),
        Origin::Begin);
    std::size_t done = 0;
    if (e == Error::None) {
        e = writing ? volume->write(packet->buffer, bytes, done)
                    : volume->read(packet->buffer, bytes, done);
    }
    if (e == Error::None && done != bytes) {
        e = Error::SectorNotFound;
    }
    if (e != Error::None) {
        fail(r, dosErrorOf(e));
        return;
    }
    succeed(r);
}

}  // namespace platform::fs::vwin32
