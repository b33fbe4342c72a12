// NTFS file records (update sequence, attributes, run lists) and the extent list built from
// their runs, as the whole-drive shredder reads them from the master file table.
#include <cstdint>
#include <vector>

#include "wipewell/ntfs_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> record(data, data + size);
    wipewell::NtfsFileRecord parsed;
    for (std::uint16_t sector : {512, 1024}) {
        std::vector<std::uint8_t> copy = record;
        if (!wipewell::ParseFileRecord(copy.data(), copy.size(), sector, parsed)) {
            continue;
        }
        std::vector<wipewell::SystemExtent> extents;
        for (const wipewell::NtfsAttribute& a : parsed.Attributes) {
            for (const wipewell::NtfsRun& run : a.Runs) {
                if (!run.Sparse && run.Lcn < (1ull << 40) && run.Clusters < (1ull << 20)) {
                    wipewell::InsertSystemExtent(extents, {run.Clusters * 4096, run.Lcn * 4096});
                }
            }
        }
        for (std::size_t i = 1; i < extents.size(); ++i) {
            if (extents[i - 1].End() >= extents[i].Start) {
                __builtin_trap();  // joined ranges never meet
            }
        }
        wipewell::UncoveredRanges(0, 1ull << 52, extents);
    }
    std::vector<wipewell::NtfsRun> runs;
    wipewell::DecodeRunList(data, size, runs);
    return 0;
}
