// Boot-sector parsing for FAT16, FAT32 and NTFS volumes.
#include "wipewell/volume_geometry.h"

#include "wipewell/little_endian.h"

#include <cstring>

namespace wipewell {

namespace {

bool PowerOfTwo(std::uint64_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// The smallest and largest cluster counts of a FAT16 volume; below is FAT12.
constexpr std::uint64_t kMinFat16Clusters = 4085;
constexpr std::uint64_t kMaxFat16Clusters = 65524;
constexpr std::uint64_t kMaxFat32Clusters = 0x0FFFFFF5;

bool Fail(std::string& why, const char* reason) {
    why = reason;
    return false;
}

bool ParseFat(const std::uint8_t* s, std::uint32_t kind, std::uint64_t deviceBytes,
              VolumeGeometry& g, VolumeLayout& layout, std::string& why) {
    const std::uint64_t bps = g.BytesPerSector;
    g.ReservedSectors = LoadLe16(s + 0x0E);
    g.NumberOfFats = s[0x10];
    const std::uint16_t rootEntries = LoadLe16(s + 0x11);
    const std::uint16_t totalSmall = LoadLe16(s + 0x13);
    const std::uint16_t fat16Sectors = LoadLe16(s + 0x16);
    const std::uint64_t total = totalSmall != 0 ? totalSmall : LoadLe32(s + 0x20);
    if (g.ReservedSectors == 0) {
        return Fail(why, "no reserved sectors");
    }
    if (g.NumberOfFats == 0 || g.NumberOfFats > 4) {
        return Fail(why, "implausible number of FAT copies");
    }
    if (total == 0) {
        return Fail(why, "no sector count");
    }
    std::uint64_t rootBytes = 0;
    if (kind == file_system_kind::kFat16) {
        if (fat16Sectors == 0 || rootEntries == 0) {
            return Fail(why, "not a FAT16 boot sector");
        }
        g.SectorsPerFat = fat16Sectors;
        g.RootCluster = 2;
        rootBytes = std::uint64_t{rootEntries} * 32;
        if (rootBytes % bps != 0) {
            return Fail(why, "root directory does not end on a sector");
        }
        g.RootDirSize = rootBytes;
    } else {
        if (fat16Sectors != 0 || rootEntries != 0) {
            return Fail(why, "not a FAT32 boot sector");
        }
        g.SectorsPerFat = LoadLe32(s + 0x24);
        g.RootCluster = LoadLe32(s + 0x2C);
        if (g.SectorsPerFat == 0) {
            return Fail(why, "no FAT size");
        }
        g.RootDirSize = g.ClusterBytes();
    }
    const std::uint64_t fatRegion = std::uint64_t{g.NumberOfFats} * g.SectorsPerFat;
    const std::uint64_t metaSectors = g.ReservedSectors + fatRegion + rootBytes / bps;
    if (metaSectors >= total) {
        return Fail(why, "the tables fill the whole volume");
    }
    const std::uint64_t clusters = (total - metaSectors) / g.SectorsPerCluster;
    const std::uint64_t entryBytes = kind == file_system_kind::kFat16 ? 2 : 4;
    if (kind == file_system_kind::kFat16 &&
        (clusters < kMinFat16Clusters || clusters > kMaxFat16Clusters)) {
        return Fail(why, "cluster count outside FAT16");
    }
    if (kind == file_system_kind::kFat32 && (clusters == 0 || clusters > kMaxFat32Clusters)) {
        return Fail(why, "cluster count outside FAT32");
    }
    if (std::uint64_t{g.SectorsPerFat} * bps / entryBytes < clusters + 2) {
        return Fail(why, "the FAT is too small for the clusters");
    }
    if (g.RootCluster < 2 || g.RootCluster >= clusters + 2) {
        return Fail(why, "root cluster outside the volume");
    }
    layout.VolumeBytes = total * bps;
    if (layout.VolumeBytes > deviceBytes) {
        return Fail(why, "the volume is larger than its drive");
    }
    layout.StartOffset = (g.ReservedSectors + fatRegion) * bps;
    g.RootDirOffset = layout.StartOffset + (std::uint64_t{g.RootCluster} - 2) * g.ClusterBytes();
    if (g.RootDirOffset + g.RootDirSize > layout.VolumeBytes) {
        return Fail(why, "root directory outside the volume");
    }
    layout.Size = layout.VolumeBytes - g.RootDirSize - layout.StartOffset;
    return true;
}

bool ParseNtfs(const std::uint8_t* s, std::uint64_t deviceBytes, VolumeGeometry& g,
               VolumeLayout& layout, std::string& why) {
    if (std::memcmp(s + 3, "NTFS    ", 8) != 0) {
        return Fail(why, "not an NTFS boot sector");
    }
    g.ReservedSectors = LoadLe16(s + 0x0E);
    const std::uint64_t total = LoadLe64(s + 0x28);
    const std::uint64_t bps = g.BytesPerSector;
    if (total <= 16 || total > deviceBytes / bps) {
        return Fail(why, "sector count outside the drive");
    }
    layout.VolumeBytes = total * bps;
    const std::uint64_t mftCluster = LoadLe64(s + 0x30);
    if (mftCluster >= layout.VolumeBytes / g.ClusterBytes()) {
        return Fail(why, "master file table outside the volume");
    }
    g.MftOffset = mftCluster * g.ClusterBytes();
    const std::uint32_t v = LoadLe32(s + 0x40);
    std::uint64_t record = 0;
    if ((v & 0x80) != 0) {
        const std::uint32_t shift = 256 - (v & 0xFF);
        record = shift < 32 ? std::uint64_t{1} << shift : 0;
    } else {
        record = std::uint64_t{v} * g.ClusterBytes();
    }
    if (!PowerOfTwo(record) || record < 512 || record > 65536 || record % bps != 0) {
        return Fail(why, "implausible file record size");
    }
    g.BytesPerFileRecord = static_cast<std::uint32_t>(record);
    if (g.MftOffset + 24 * record > layout.VolumeBytes) {
        return Fail(why, "master file table outside the volume");
    }
    layout.StartOffset = 16 * bps;
    layout.Size = layout.VolumeBytes - layout.StartOffset;
    return true;
}

}  // namespace

bool ParseBootSector(const std::uint8_t* sector, std::uint32_t kind, std::uint64_t deviceBytes,
                     VolumeGeometry& geometry, VolumeLayout& layout, std::string& why) {
    geometry = VolumeGeometry{};
    layout = VolumeLayout{};
    geometry.Kind = kind;
    if (sector[510] != 0x55 || sector[511] != 0xAA) {
        return Fail(why, "no boot-sector signature");
    }
    geometry.BytesPerSector = LoadLe16(sector + 0x0B);
    geometry.SectorsPerCluster = sector[0x0D];
    const std::uint16_t bps = geometry.BytesPerSector;
    if (bps != 512 && bps != 1024 && bps != 2048 && bps != 4096) {
        return Fail(why, "implausible sector size");
    }
    if (!PowerOfTwo(geometry.SectorsPerCluster) || geometry.SectorsPerCluster > 128) {
        return Fail(why, "implausible cluster size");
    }
    switch (kind) {
        case file_system_kind::kFat16:
        case file_system_kind::kFat32:
            return ParseFat(sector, kind, deviceBytes, geometry, layout, why);
        case file_system_kind::kNtfs:
            return ParseNtfs(sector, deviceBytes, geometry, layout, why);
        default:
            return Fail(why, "unknown file system");
    }
}

}  // namespace wipewell
