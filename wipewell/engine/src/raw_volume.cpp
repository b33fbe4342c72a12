// The volume device and the VWIN32 device as the whole-drive shredder uses them.
#include "wipewell/raw_volume.h"

#include <algorithm>

#include "wipewell/volume_geometry.h"

namespace wipewell {

namespace fs = platform::fs;
namespace vw = platform::fs::vwin32;

fs::Error NtVolume::Open(const std::string& drive, bool writing) {
    fs::OpenOptions options;
    options.access = writing ? fs::access::kRead | fs::access::kWrite : fs::access::kRead;
    options.share = fs::share::kRead | fs::share::kWrite;
    options.disposition = fs::Disposition::OpenExisting;
    options.writeThrough = writing;
    options.unbuffered = writing;
    return file_.open("\\\\.\\" + drive, options);
}

fs::Error NtVolume::Read(std::uint64_t offset, void* buffer, std::size_t size) {
    if (fs::Error e = file_.seek(static_cast<std::int64_t>(offset), fs::Origin::Begin);
        e != fs::Error::None) {
        return e;
    }
    std::size_t done = 0;
    const fs::Error e = file_.read(buffer, size, done);
    return e == fs::Error::None && done != size ? fs::Error::ReadFault : e;
}

fs::Error NtVolume::Write(std::uint64_t offset, const void* buffer, std::size_t size) {
    std::size_t done = 0;
    const fs::Error e = file_.writeAt(offset, buffer, size, done);
    return e == fs::Error::None && done != size ? fs::Error::WriteFault : e;
}

namespace {

constexpr std::uint32_t kGenericIoctl = 0x440D;
constexpr std::uint32_t kLock = 0x084A;
constexpr std::uint32_t kUnlockAfterAbsolute = 0x086A;
constexpr std::uint32_t kUnlockAfterExtended = 0x486A;
constexpr std::uint32_t kExtendedReadWrite = 0x7305;
constexpr std::uint32_t kUsePacket = 0xFFFF;
constexpr std::uint32_t kWriteNormalData = 0x6001;
// The largest request: 64 KiB of 512-byte sectors.
constexpr std::uint32_t kMaxSectorsPerRequest = 128;

bool Succeeded(bool called, const vw::Registers& r) {
    return called && (r.flags & vw::kCarry) == 0;
}

}  // namespace

Vwin32Volume::Vwin32Volume(char letter, std::uint32_t kind, std::uint16_t bytesPerSector)
    : number_(static_cast<std::uint32_t>(letter - 'A' + 1)),
      kind_(kind),
      bytesPerSector_(bytesPerSector) {}

fs::Error Vwin32Volume::Open() {
    return device_.open();
}

bool Vwin32Volume::Lock() {
    vw::Registers r;
    r.eax = kGenericIoctl;
    r.ecx = kLock;
    r.ebx = number_ | 1u << 8;  // lock level 1
    r.edx = 1;                  // permissions: writes allowed
    r.flags = vw::kCarry;
    const bool called = device_.call(vw::Service::DosIoctl, r);
    if (!Succeeded(called, r)) {
        ReportLockFailure(called, r);
        return false;
    }
    return true;
}

void Vwin32Volume::ReportLockFailure(bool called, const vw::Registers& r) const {
    if (lockFailure_) {
        // The service leaves its error number in EAX; a device that refused the call at all
        // answers as for a function it does not have.
        lockFailure_(called ? r.eax : vw::doserror::kInvalidFunction);
    }
}

bool Vwin32Volume::Unlock(bool afterExtendedWrite) {
    vw::Registers r;
    r.eax = kGenericIoctl;
    r.ecx = afterExtendedWrite ? kUnlockAfterExtended : kUnlockAfterAbsolute;
    r.ebx = number_;
    r.flags = vw::kCarry;
    const bool called = device_.call(vw::Service::DosIoctl, r);
    if (!Succeeded(called, r)) {
        if (!afterExtendedWrite) {
            ReportLockFailure(called, r);
        }
        return false;
    }
    return true;
}

bool Vwin32Volume::ReadSectors(std::uint32_t sector, std::uint16_t count, void* buffer) {
    vw::DiskIoPacket packet{sector, count, buffer, std::size_t{count} * bytesPerSector_};
    vw::Registers r;
    r.ecx = kUsePacket;
    r.flags = vw::kCarry;
    if (kind_ == file_system_kind::kFat16) {
        if (!Lock()) {
            return false;
        }
        r.eax = number_ - 1;
        const bool ok = Succeeded(device_.call(vw::Service::AbsoluteRead, r, &packet), r);
        return Unlock(false) && ok;
    }
    if (kind_ != file_system_kind::kFat32) {
        return false;
    }
    r.eax = kExtendedReadWrite;
    r.edx = number_;
    r.esi = 0;
    return Succeeded(device_.call(vw::Service::DriveFunctions, r, &packet), r);
}

bool Vwin32Volume::WriteSectors(std::uint32_t sector, std::uint16_t count, const void* buffer) {
    if (kind_ != file_system_kind::kFat16 && kind_ != file_system_kind::kFat32) {
        return false;
    }
    if (!Lock()) {
        return false;
    }
    vw::DiskIoPacket packet{sector, count, const_cast<void*>(buffer),
                            std::size_t{count} * bytesPerSector_};
    vw::Registers r;
    r.ecx = kUsePacket;
    r.flags = vw::kCarry;
    bool ok = false;
    if (kind_ == file_system_kind::kFat16) {
        r.eax = number_ - 1;
        ok = Succeeded(device_.call(vw::Service::AbsoluteWrite, r, &packet), r);
    } else {
        r.eax = kExtendedReadWrite;
        r.edx = number_;
        r.esi = kWriteNormalData;
        ok = Succeeded(device_.call(vw::Service::DriveFunctions, r, &packet), r);
    }
    return Unlock(kind_ == file_system_kind::kFat32) && ok;
}

fs::Error Vwin32Volume::Read(std::uint64_t offset, void* buffer, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (offset % bytesPerSector_ != 0 || size % bytesPerSector_ != 0) {
        return fs::Error::InvalidParameter;
    }
    for (std::uint64_t sector = offset / bytesPerSector_, left = size / bytesPerSector_;
         left > 0;) {
        const auto count =
            static_cast<std::uint16_t>(std::min<std::uint64_t>(left, kMaxSectorsPerRequest));
        if (sector > UINT32_MAX - count ||
            !ReadSectors(static_cast<std::uint32_t>(sector), count, out)) {
            return fs::Error::ReadFault;
        }
        sector += count;
        left -= count;
        out += std::size_t{count} * bytesPerSector_;
    }
    return fs::Error::None;
}

fs::Error Vwin32Volume::Write(std::uint64_t offset, const void* buffer, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    if (offset % bytesPerSector_ != 0 || size % bytesPerSector_ != 0) {
        return fs::Error::InvalidParameter;
    }
    for (std::uint64_t sector = offset / bytesPerSector_, left = size / bytesPerSector_;
         left > 0;) {
        const auto count =
            static_cast<std::uint16_t>(std::min<std::uint64_t>(left, kMaxSectorsPerRequest));
        if (sector > UINT32_MAX - count ||
            !WriteSectors(static_cast<std::uint32_t>(sector), count, in)) {
            return fs::Error::WriteFault;
        }
        sector += count;
        left -= count;
        in += std::size_t{count} * bytesPerSector_;
    }
    return fs::Error::None;
}

}  // namespace wipewell
