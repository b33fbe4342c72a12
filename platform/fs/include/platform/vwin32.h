// The device of the Windows 95/98/Me family through which programs reach the DOS disk
// services: absolute sector read and write (interrupts 25h and 26h), the extended absolute
// read and write of FAT32 systems (interrupt 21h function 7305h) and the lock and unlock of
// a logical volume (interrupt 21h function 440Dh). Only machines of that family have it, and
// its sectors are those of the machine's image drives.
//
// Registers go in and come back as the services use them: a request sets the carry flag
// before the call, and the call succeeded when the device answered and the carry came back
// clear; a failed service leaves its DOS error number in EAX. Writes need the volume locked
// through this device first, as the system requires of programs that write sectors.
#pragma once

#include <cstdint>
#include <map>

#include "platform/fs.h"

namespace platform::fs::vwin32 {

struct Registers {
    std::uint32_t ebx = 0;
    std::uint32_t edx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t eax = 0;
    std::uint32_t edi = 0;
    std::uint32_t esi = 0;
    std::uint32_t flags = 0;
};
inline constexpr std::uint32_t kCarry = 1;

// The disk transfer a register block points at (EBX) when ECX holds 0xFFFF. `bufferBytes`
// is the size of the buffer: a transfer of more sectors than it holds is refused.
struct DiskIoPacket {
    std::uint32_t startSector = 0;
    std::uint16_t sectorCount = 0;
    void* buffer = nullptr;
    std::size_t bufferBytes = 0;
};

enum class Service : std::uint32_t {
    DosIoctl = 1,        // interrupt 21h, function 44xxh
    AbsoluteRead = 2,    // interrupt 25h
    AbsoluteWrite = 3,   // interrupt 26h
    DriveFunctions = 6,  // interrupt 21h, function 73xxh
};

// DOS error numbers the services leave in EAX.
namespace doserror {
inline constexpr std::uint32_t kInvalidFunction = 0x01;
inline constexpr std::uint32_t kAccessDenied = 0x05;
inline constexpr std::uint32_t kInvalidDrive = 0x0F;
inline constexpr std::uint32_t kWriteProtect = 0x13;
inline constexpr std::uint32_t kSectorNotFound = 0x1B;
inline constexpr std::uint32_t kWriteFault = 0x1D;
inline constexpr std::uint32_t kReadFault = 0x1E;
inline constexpr std::uint32_t kWrongMedia = 0x0207;
}  // namespace doserror

class Device {
  public:
    Device() = default;
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // "\\.\vwin32": FileNotFound on a machine of the NT family.
    Error open();
    bool isOpen() const { return open_; }
    // Closes the device; locks it still holds are released.
    void close();

    // One request. `packet` is the transfer EBX points at for the disk services. False when
    // the device itself refuses the call (not open, unknown service); a service's failure
    // is told by the carry.
    bool call(Service service, Registers& registers, DiskIoPacket* packet = nullptr);

  private:
    void ioctl(Registers& r);
    void transfer(Registers& r, DiskIoPacket* packet, char letter, bool writing, bool extended);
    File* volumeOf(char letter, bool writing);

    bool open_ = false;
    std::map<char, std::uint32_t> locks_;  // drive letter: lock level
    std::map<char, File> volumes_;         // open volumes, for writing
};

}  // namespace platform::fs::vwin32
