// The layout of a FAT16, FAT32 or NTFS volume as its boot sector describes it, and the checks
// that a boot sector describes a volume the whole-drive shredder can work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wipewell {

// File-system kinds, numbered as `VolumeGeometry::Kind` stores them.
namespace file_system_kind {
inline constexpr std::uint32_t kFat16 = 0;
inline constexpr std::uint32_t kFat32 = 1;
inline constexpr std::uint32_t kNtfs = 2;
}  // namespace FileSystemKind

// The size of the boot sector every volume starts with.
inline constexpr std::size_t kBootSectorSize = 512;

struct VolumeGeometry {
    std::uint16_t ReservedSectors = 0;
    std::uint16_t BytesPerSector = 0;
    std::uint32_t RootCluster = 0;
    std::uint32_t SectorsPerFat = 0;
    std::uint8_t NumberOfFats = 0;
    std::uint8_t SectorsPerCluster = 0;
    std::uint64_t RootDirOffset = 0;  // FAT: byte offset of the root directory
    std::uint64_t RootDirSize = 0;    // FAT: its bytes (FAT32: one cluster)
    std::uint64_t MftOffset = 0;      // NTFS: byte offset of the master file table
    std::uint64_t SystemBytes = 0;    // NTFS: bytes of the system extents
    std::uint32_t BytesPerFileRecord = 0;
    std::uint32_t FirstUserRecord = 0;
    std::uint32_t Kind = file_system_kind::kFat16;

    // Bytes of one cluster.
    std::uint64_t ClusterBytes() const { return std::uint64_t{SectorsPerCluster} * BytesPerSector; }
};

// What a parsed boot sector tells beside the geometry.
struct VolumeLayout {
    std::uint64_t VolumeBytes = 0;  // total sectors x bytes per sector
    std::uint64_t StartOffset = 0;  // first byte the passes may write
    std::uint64_t Size = 0;         // bytes the passes write (FAT: without the root directory)
};

// Reads the geometry of a volume of `kind` from its boot sector (`sector` holds at least
// kBootSectorSize bytes). `deviceBytes` is the size of the device that holds the volume.
// Every size is computed in 64 bits; a boot sector that does not describe a sane volume of
// that kind which fits the device (FAT12 and FAT16 volumes of fewer than 4,085 clusters
// among them) gives false with the reason in `why`, and nothing may be written then.
bool ParseBootSector(const std::uint8_t* sector, std::uint32_t kind, std::uint64_t deviceBytes,
                     VolumeGeometry& geometry, VolumeLayout& layout, std::string& why);

}  // namespace wipewell
