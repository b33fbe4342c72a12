// Arbitrary bytes as the volume of an image drive, as the machine reads its file-system name
// and its label: the boot sector, the FAT root directory along its cluster chain, the NTFS
// volume record. Reads past the end fail as they do past an image's end; the label must be
// a printable text however the structures lie.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/detail/machine_internal.h"

namespace machine = platform::machine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const machine::VolumeReader read = [&](std::uint64_t offset, std::uint8_t* buffer,
                                           std::size_t wanted) {
        if (offset > size || wanted > size - offset) {
            return false;
        }
        std::memcpy(buffer, data + offset, wanted);
        return true;
    };
    machine::fileSystemOfVolume(read);
    const std::string label = machine::labelOfVolume(read);
    for (const char c : label) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            __builtin_trap();  // a control character would break the lines the label is shown in
        }
    }
    return 0;
}
