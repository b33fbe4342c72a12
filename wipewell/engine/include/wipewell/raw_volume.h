// Raw access to a drive's sectors, below its file system: on the NT family through the
// volume device "\\.\C:", on the 9x family through the VWIN32 device's absolute and extended
// disk services, each write inside a lock of the volume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/vwin32.h"

namespace wipewell {

class RawVolume {
  public:
    virtual ~RawVolume() = default;
    // Whole sectors at a sector offset. A short transfer is a failure.
    virtual platform::fs::Error Read(std::uint64_t offset, void* buffer, std::size_t size) = 0;
    virtual platform::fs::Error Write(std::uint64_t offset, const void* buffer,
                                      std::size_t size) = 0;
};

// The volume device of a drive ("C:"), opened for reading and writing with write-through.
class NtVolume : public RawVolume {
  public:
    platform::fs::Error Open(const std::string& drive, bool writing);
    platform::fs::Error Read(std::uint64_t offset, void* buffer, std::size_t size) override;
    platform::fs::Error Write(std::uint64_t offset, const void* buffer, std::size_t size) override;

  private:
    platform::fs::File file_;
};

// A FAT16 or FAT32 drive through the VWIN32 device: FAT16 with the absolute disk read and
// write (interrupts 25h and 26h), FAT32 with the extended read and write (function 7305h).
class Vwin32Volume : public RawVolume {
  public:
    // `letter` A-Z, `kind` a FileSystemKind; `bytesPerSector` as the boot sector says.
    Vwin32Volume(char letter, std::uint32_t kind, std::uint16_t bytesPerSector);
    platform::fs::Error Open();
    platform::fs::Error Read(std::uint64_t offset, void* buffer, std::size_t size) override;
    platform::fs::Error Write(std::uint64_t offset, const void* buffer, std::size_t size) override;

    // The services, one request each; false when the device or the service failed.
    bool Lock();
    bool Unlock(bool afterExtendedWrite);
    // `buffer` holds `count` sectors of the volume's sector size.
    bool ReadSectors(std::uint32_t sector, std::uint16_t count, void* buffer);
    // Locks the volume, writes, unlocks.
    bool WriteSectors(std::uint32_t sector, std::uint16_t count, const void* buffer);

  private:
    platform::fs::vwin32::Device device_;
    std::uint32_t number_;  // drive number counted from 1
    std::uint32_t kind_;
    std::uint16_t bytesPerSector_;
};

}  // namespace wipewell
