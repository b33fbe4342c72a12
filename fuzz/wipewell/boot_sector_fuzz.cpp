// Boot sectors of every kind, and a device size, as the whole-drive shredder parses them.
#include <cstdint>
#include <cstring>

#include "wipewell/volume_geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < wipewell::kBootSectorSize + 8) {
        return 0;
    }
    std::uint64_t device = 0;
    std::memcpy(&device, data + wipewell::kBootSectorSize, 8);
    for (std::uint32_t kind : {wipewell::file_system_kind::kFat16, wipewell::file_system_kind::kFat32,
                               wipewell::file_system_kind::kNtfs, 7u}) {
        wipewell::VolumeGeometry g;
        wipewell::VolumeLayout layout;
        std::string why;
        if (wipewell::ParseBootSector(data, kind, device, g, layout, why)) {
            // What a sane volume promises the writer.
            if (layout.VolumeBytes > device || layout.StartOffset > layout.VolumeBytes ||
                layout.Size > layout.VolumeBytes ||
                (kind != wipewell::file_system_kind::kNtfs &&
                 g.RootDirOffset + g.RootDirSize > layout.VolumeBytes)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
