// Whole-drive shredding: the drive mode of the writer. FAT drives lose their allocation
// tables and root directory, then every data sector after the tables (the root directory
// excepted) receives the passes; NTFS drives keep the extents of the file system's own files
// (their journal zeroed) and everything else after the first 16 sectors receives the passes.
// The drive stays recognisable as its file system; the Format dialog may follow.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "wipewell/little_endian.h"
#include "wipewell/message_box.h"
#include "wipewell/ntfs_records.h"
#include "wipewell/pass_writer.h"
#include "wipewell/raw_volume.h"
#include "wipewell/shredder.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;

namespace {

constexpr std::size_t kStep = kPassBufferSize;
// Names of the file records after record 23 that still belong to the file system.
const char* const kSystemRecordNames[] = {"$ObjId", "$Quota", "$Reparse", "SYSTEM~1",
                                          "System Volume Information"};
constexpr std::uint32_t kFirstUserRecord = 24;

// A page-aligned 64 KiB buffer of zeros.
struct ZeroBuffer {
    ZeroBuffer() : bytes(static_cast<std::uint8_t*>(std::aligned_alloc(4096, kStep))) {
        if (bytes != nullptr) {
            std::memset(bytes, 0, kStep);
        }
    }
    ~ZeroBuffer() { std::free(bytes); }
    ZeroBuffer(const ZeroBuffer&) = delete;
    ZeroBuffer& operator=(const ZeroBuffer&) = delete;
    void Clear() { std::memset(bytes, 0, kStep); }
    std::uint8_t* bytes;
};

bool IsSystemRecordName(const std::string& name) {
    return std::any_of(std::begin(kSystemRecordNames), std::end(kSystemRecordNames),
                       [&](const char* n) { return name == n; });
}

// The bytes of the next write at `at` in a range ending at `end`: up to the next 64 KiB
// boundary of the volume, so that the writes after the first of a range start on whole
// blocks of the device (a write across a block boundary costs the device a read).
std::size_t ChunkAt(std::uint64_t at, std::uint64_t end) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kStep - at % kStep));
}

std::uint64_t ChunkCount(const std::vector<SystemExtent>& ranges) {
    std::uint64_t steps = 0;
    for (const SystemExtent& r : ranges) {
        for (std::uint64_t at = r.Start; at < r.End(); at += ChunkAt(at, r.End())) {
            ++steps;
        }
    }
    return steps;
}

}  // namespace

// --- geometry ---

FileSystemProbe Shredder::GetFileSystemKind(const std::string& drive, std::uint32_t& kind) {
    fs::VolumeInfo volume;
    if (fs::volumeInformation(drive + "\\", volume) != fs::Error::None) {
        return FileSystemProbe::NoInformation;
    }
    if (platform::text::equalNoCase(volume.fileSystem, "FAT32")) {
        kind = file_system_kind::kFat32;
    } else if (platform::text::equalNoCase(volume.fileSystem, "FAT")) {
        kind = file_system_kind::kFat16;
    } else if (platform::text::equalNoCase(volume.fileSystem, "NTFS")) {
        kind = file_system_kind::kNtfs;
    } else {
        return FileSystemProbe::Unsupported;
    }
    return FileSystemProbe::Known;
}

bool Shredder::ReadBootSector(const std::string& drive, std::uint8_t* buffer, std::uint32_t kind) {
    if (machine_.IsNt) {
        NtVolume volume;
        fs::Error e = volume.Open(drive, false);
        if (e == fs::Error::None) {
            // One read of 4 KiB: whole sectors on every sector size up to 4 KiB.
            std::vector<std::uint8_t> head(4096);
            e = volume.Read(0, head.data(), head.size());
            std::memcpy(buffer, head.data(), kBootSectorSize);
        }
        if (e != fs::Error::None) {
            observer_.ShowSystemError(fs::code(e));
            return false;
        }
        return true;
    }
    if (kind == file_system_kind::kNtfs) {
        return false;  // the 9x family cannot read NTFS
    }
    // The first sector, of whatever size up to 4 KiB the drive's sectors have.
    Vwin32Volume volume(drive[0], kind, 4096);
    volume.SetLockFailureReport([this](std::uint32_t code) { observer_.ShowSystemError(code); });
    std::vector<std::uint8_t> head(4096);
    if (volume.Open() != fs::Error::None || !volume.ReadSectors(0, 1, head.data())) {
        return false;  // a FAT16 read takes its own lock
    }
    std::memcpy(buffer, head.data(), kBootSectorSize);
    return true;
}

std::int64_t Shredder::ReadVolumeGeometry(const std::string& drive, VolumeLayout& layout,
                                          VolumeGeometry& geometry) {
    std::uint32_t kind = file_system_kind::kFat16;
    switch (GetFileSystemKind(drive, kind)) {
        case FileSystemProbe::Known:
            break;
        case FileSystemProbe::Unsupported:
            observer_.Ask(Text("9081",
                               "Quorvane Grellon doesn't support this drive's file "
                               "system.\nQuorvane Grellon supports only FAT16, FAT32 and "
                               "NTFS drives."),
                          box::kIconError);
            return -1;
        case FileSystemProbe::NoInformation:
            observer_.Ask(Text("9082", "Failed to detect the drive's file system."),
                          box::kIconError);
            return -1;
    }
    std::uint8_t sector[kBootSectorSize] = {};
    if (!ReadBootSector(drive, sector, kind)) {
        return -1;
    }
    fs::FreeSpace space;
    fs::freeSpace(drive + "\\", space);
    std::string why;
    if (!ParseBootSector(sector, kind, space.total, geometry, layout, why)) {
        // Nothing is written on a volume whose layout makes no sense.
        observer_.Ask(Text("9082", "Failed to detect the drive's file system."), box::kIconError);
        return -1;
    }
    return static_cast<std::int64_t>(layout.StartOffset);
}

// --- FAT ---

bool Shredder::ClearFatTables(RawVolume& volume, const VolumeGeometry& g) {
    ZeroBuffer zeros;
    std::vector<std::uint8_t> sector(g.BytesPerSector);
    const bool fat32 = g.Kind == file_system_kind::kFat32;
    const std::uint64_t fatBytes = std::uint64_t{g.SectorsPerFat} * g.BytesPerSector;
    const std::uint64_t rootEntry = std::uint64_t{g.RootCluster} * 4;
    for (std::uint32_t copy = 0; copy < g.NumberOfFats; ++copy) {
        const std::uint64_t base =
            (g.ReservedSectors + std::uint64_t{copy} * g.SectorsPerFat) * g.BytesPerSector;
        // The reserved first entries, and on FAT32 the root directory's entry: a chain of
        // one cluster, its top four bits kept.
        if (fs::Error e = volume.Read(base, sector.data(), sector.size()); e != fs::Error::None) {
            observer_.ShowSystemError(fs::code(e));
            return false;
        }
        std::uint8_t head[8];
        std::memcpy(head, sector.data(), 8);
        std::uint32_t rootValue = 0;
        if (fat32) {
            const std::uint64_t at = rootEntry / g.BytesPerSector * g.BytesPerSector;
            if (fs::Error e = volume.Read(base + at, sector.data(), sector.size());
                e != fs::Error::None) {
                observer_.ShowSystemError(fs::code(e));
                return false;
            }
            const std::uint32_t old = LoadLe32(sector.data() + (rootEntry - at));
            rootValue = (LoadLe32(head + 4) & 0x0FFFFFFF) | (old & 0xF0000000);
        }
        for (std::uint64_t done = 0; done < fatBytes; done += kStep) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(fatBytes - done, kStep));
            zeros.Clear();
            if (done == 0) {
                std::memcpy(zeros.bytes, head, fat32 ? 8 : 4);
            }
            if (fat32 && rootEntry >= done && rootEntry < done + n) {
                StoreLe32(zeros.bytes + (rootEntry - done), rootValue);
            }
            if (volume.Write(base + done, zeros.bytes, n) != fs::Error::None) {
                return false;
            }
        }
    }
    if (fat32) {
        MarkFreeCountUnknown(volume, g);
    }
    return true;
}

void Shredder::MarkFreeCountUnknown(RawVolume& volume, const VolumeGeometry& g) {
    // The information sector of FAT32 (and its copy after the backup boot sector) counts the
    // free clusters; with the tables cleared that count is wrong, so it is marked unknown
    // (all ones), which every checker takes as "count again".
    std::vector<std::uint8_t> sector(g.BytesPerSector);
    if (volume.Read(0, sector.data(), sector.size()) != fs::Error::None) {
        return;
    }
    const std::uint32_t info = sector[0x30] | sector[0x31] << 8;
    const std::uint32_t backup = sector[0x32] | sector[0x33] << 8;
    for (const std::uint32_t at : {info, backup + info}) {
        if (info == 0 || info >= g.ReservedSectors || at >= g.ReservedSectors ||
            volume.Read(std::uint64_t{at} * g.BytesPerSector, sector.data(), sector.size()) !=
                fs::Error::None ||
            LoadLe32(sector.data()) != 0x41615252 || LoadLe32(sector.data() + 484) != 0x61417272) {
            continue;
        }
        StoreLe32(sector.data() + 488, 0xFFFFFFFF);
        StoreLe32(sector.data() + 492, 0xFFFFFFFF);
        volume.Write(std::uint64_t{at} * g.BytesPerSector, sector.data(), sector.size());
    }
}

bool Shredder::ClearRootDirectory(RawVolume& volume, const std::string& drive,
                                  const VolumeGeometry& g) {
    fs::VolumeInfo info;
    fs::volumeInformation(drive + "\\", info);
    ZeroBuffer zeros;
    std::vector<std::uint8_t> sector(g.BytesPerSector);
    std::uint8_t labelEntry[32] = {};
    bool keepLabel = false;
    if (!info.label.empty()) {
        if (fs::Error e = volume.Read(g.RootDirOffset, sector.data(), sector.size());
            e != fs::Error::None) {
            observer_.ShowSystemError(fs::code(e));
            return false;
        }
        // Only a volume-label entry is kept; a file's entry is cleared with the rest.
        const std::uint8_t attributes = sector[11];
        keepLabel =
            sector[0] != 0 && sector[0] != 0xE5 && (attributes & 0x08) != 0 && attributes != 0x0F;
        std::memcpy(labelEntry, sector.data(), sizeof labelEntry);
    }
    for (std::uint64_t done = 0; done < g.RootDirSize; done += kStep) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(g.RootDirSize - done, kStep));
        zeros.Clear();
        if (done == 0 && keepLabel) {
            std::memcpy(zeros.bytes, labelEntry, sizeof labelEntry);
        }
        if (volume.Write(g.RootDirOffset + done, zeros.bytes, n) != fs::Error::None) {
            return false;
        }
    }
    return true;
}

// --- NTFS ---

bool Shredder::ZeroFillRange(RawVolume& volume, std::uint64_t start, std::uint64_t length) {
    ZeroBuffer zeros;
    for (std::uint64_t done = 0; done < length; done += kStep) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kStep));
        if (fs::Error e = volume.Write(start + done, zeros.bytes, n); e != fs::Error::None) {
            observer_.ShowSystemError(fs::code(e));
            return false;
        }
    }
    return true;
}

bool Shredder::CollectNtfsSystemExtents(const std::string& drive, std::uint64_t volumeBytes,
                                        VolumeGeometry& g) {
    g.SystemBytes = 0;
    g.FirstUserRecord = kFirstUserRecord;
    NtVolume volume;
    if (volume.Open(drive, true) != fs::Error::None) {
        observer_.Report(FillPlaceholders(Text("9037",
                                               "Could not obtain exclusive access to\n%s\n\n"
                                               "Files that are in use by other programs\nor "
                                               "Windows itself cannot be shredded."),
                                          {{"%s", drive}}),
                         box::kIconError);
        return false;
    }
    const std::uint64_t cluster = g.ClusterBytes();
    const std::uint32_t recordSize = g.BytesPerFileRecord;
    std::vector<std::uint8_t> record(recordSize);
    // Volume ranges of a run list, cut to the volume.
    auto rangesOf = [&](const std::vector<NtfsRun>& runs) {
        std::vector<SystemExtent> out;
        for (const NtfsRun& run : runs) {
            if (run.Sparse || run.Lcn >= volumeBytes / cluster) {
                continue;
            }
            const std::uint64_t start = run.Lcn * cluster;
            const std::uint64_t length =
                std::min<std::uint64_t>(run.Clusters, (volumeBytes - start) / cluster) * cluster;
            out.push_back({length, start});
        }
        return out;
    };

    // Record 0 describes where the table itself lies.
    if (fs::Error e = volume.Read(g.MftOffset, record.data(), recordSize); e != fs::Error::None) {
        observer_.ShowSystemError(fs::code(e));
        return false;
    }
    NtfsFileRecord parsed;
    std::vector<SystemExtent> table;
    if (ParseFileRecord(record.data(), recordSize, g.BytesPerSector, parsed) && parsed.IsFile) {
        for (const NtfsAttribute& a : parsed.Attributes) {
            if (a.Type == kNtfsData && a.NonResident) {
                table = rangesOf(a.Runs);
            }
        }
    }
    std::uint64_t tableBytes = 0;
    for (const SystemExtent& r : table) {
        tableBytes += r.Length;
    }
    if (table.empty() || table.front().Start != g.MftOffset || tableBytes < 24 * recordSize) {
        observer_.Ask(Text("9082", "Failed to detect the drive's file system."), box::kIconError);
        return false;
    }
    // The volume offset of a byte of the table.
    auto tableOffset = [&](std::uint64_t at) -> std::uint64_t {
        for (const SystemExtent& r : table) {
            if (at < r.Length) {
                return r.Start + at;
            }
            at -= r.Length;
        }
        return 0;
    };

    const std::uint64_t records = tableBytes / recordSize;
    std::uint32_t i = 0;
    for (; i < records; ++i) {
        if (fs::Error e =
                volume.Read(tableOffset(std::uint64_t{i} * recordSize), record.data(), recordSize);
            e != fs::Error::None) {
            observer_.ShowSystemError(fs::code(e));
            return false;
        }
        const bool whole = ParseFileRecord(record.data(), recordSize, g.BytesPerSector, parsed);
        if (!parsed.IsFile || (!whole && i >= kFirstUserRecord)) {
            break;
        }
        if (!whole) {
            continue;
        }
        if (i >= kFirstUserRecord) {
            bool user = false;
            for (const NtfsAttribute& a : parsed.Attributes) {
                user = user || (a.Type == kNtfsFileName && !IsSystemRecordName(a.FileName));
            }
            if (user) {
                break;
            }
        }
        for (const NtfsAttribute& a : parsed.Attributes) {
            if (!a.NonResident || (i == 0 && a.Type == kNtfsData)) {
                continue;
            }
            for (const SystemExtent& extent : rangesOf(a.Runs)) {
                if (i == 2 && a.Type == kNtfsData &&
                    !ZeroFillRange(volume, extent.Start, extent.Length)) {
                    return false;  // the journal
                }
                InsertSystemExtent(systemExtents_, extent);
            }
        }
    }
    g.FirstUserRecord = std::max(i, kFirstUserRecord);
    // The head of the table, up to the first user file's record, in as many runs as it takes.
    std::uint64_t head = std::uint64_t{g.FirstUserRecord} * recordSize;
    for (const SystemExtent& r : table) {
        const std::uint64_t take = std::min(head, r.Length);
        InsertSystemExtent(systemExtents_, {take, r.Start});
        head -= take;
        if (head == 0) {
            break;
        }
    }
    for (const SystemExtent& e : systemExtents_) {
        g.SystemBytes += e.Length;
    }
    return true;
}

// --- the drive mode of the writer ---

std::unique_ptr<RawVolume> Shredder::OpenVolume(const std::string& drive, const VolumeGeometry& g,
                                                std::string& device, fs::Error& error) {
    if (machine_.IsNt) {
        auto nt = std::make_unique<NtVolume>();
        error = nt->Open(drive, true);
        device = "\\\\.\\" + drive;
        return nt;
    }
    auto vw = std::make_unique<Vwin32Volume>(drive[0], g.Kind, g.BytesPerSector);
    vw->SetLockFailureReport([this](std::uint32_t code) { observer_.ShowSystemError(code); });
    error = vw->Open();
    device = "\\\\.\\vwin32";
    return vw;
}

ShredResult Shredder::OverwriteDrive(const std::string& drive, const ShredAlgorithm& algorithm) {
    if (!observer_.OpenProgress()) {
        return ShredResult::Stop;
    }
    observer_.ShowProgress();
    observer_.SetProgressCaption(Text("9920", "Shredding drive") + " " + drive);
    observer_.SetItemLine("Drive " + drive);

    VolumeGeometry g;
    VolumeLayout layout;
    if (ReadVolumeGeometry(drive, layout, g) < 0 ||
        (machine_.IsNt && g.Kind == file_system_kind::kNtfs &&
         !CollectNtfsSystemExtents(drive, layout.VolumeBytes, g))) {
        observer_.JobIncomplete();
        return ShredResult::Stop;
    }
    std::string device;
    fs::Error openError = fs::Error::None;
    std::unique_ptr<RawVolume> volume = OpenVolume(drive, g, device, openError);
    if (openError != fs::Error::None) {
        observer_.JobIncomplete();
        observer_.Report(
            FillPlaceholders(Text("9037",
                                  "Could not obtain exclusive access to\n%s\n\nFiles that are in "
                                  "use by other programs\nor Windows itself cannot be shredded."),
                             {{"%s", device}}),
            box::kIconError);
        return ShredResult::Continue;
    }

    // What the passes write: everything from the start offset to the end of the volume but
    // the root directory (FAT) or the system extents (NTFS).
    std::vector<SystemExtent> keep;
    if (g.Kind == file_system_kind::kNtfs) {
        keep = systemExtents_;
    } else {
        keep.push_back({g.RootDirSize, g.RootDirOffset});
    }
    const std::vector<SystemExtent> ranges =
        UncoveredRanges(layout.StartOffset, layout.VolumeBytes, keep);
    std::uint64_t size = 0;
    for (const SystemExtent& r : ranges) {
        size += r.Length;
    }
    const std::int64_t total =
        TotalRangeFor(static_cast<std::uint64_t>(algorithm.PassesCount), size);
    observer_.SetJobTotalRange(total);
    observer_.ResetTotalBar(total);
    observer_.SetPassRange(static_cast<std::int64_t>(ChunkCount(ranges)));
    observer_.SetPassPosition(0);

    if (g.Kind != file_system_kind::kNtfs) {
        if (!ClearFatTables(*volume, g)) {
            observer_.JobIncomplete();
            observer_.Report(Text("9076", "Failed to clear the FAT table."), box::kIconError);
            return ShredResult::Stop;
        }
        if (!ClearRootDirectory(*volume, drive, g)) {
            observer_.JobIncomplete();
            observer_.Report(Text("9077", "Failed to clear the root directory."), box::kIconError);
            return ShredResult::Stop;
        }
    }
    if (!WriteDrivePasses(*volume, drive, ranges, algorithm)) {
        observer_.JobIncomplete();
        observer_.Report(Text("9078", "Failed to write on drive."), box::kIconError);
        return ShredResult::Stop;
    }
    volume.reset();
    if (observer_.CancelRequested()) {
        observer_.JobIncomplete();
        return ShredResult::Stop;
    }
    return ShredResult::Continue;
}

bool Shredder::WriteDrivePasses(RawVolume& volume, const std::string& drive,
                                const std::vector<SystemExtent>& ranges,
                                const ShredAlgorithm& algorithm) {
    // Several writes in flight, each through a device handle of its own where the system
    // opens more than one (the VWIN32 device locks the volume for every write: one at a time).
    std::vector<RawVolume*> writers = {&volume};
    std::vector<std::unique_ptr<NtVolume>> extra;
    for (int i = 1; machine_.IsNt && i < kPassWriters; ++i) {
        auto more = std::make_unique<NtVolume>();
        if (more->Open(drive, true) == fs::Error::None) {
            writers.push_back(more.get());
            extra.push_back(std::move(more));
        }
    }
    const void* passBuffer = passBuffer_;
    PassWriter writer(static_cast<int>(writers.size()),
                      [&writers, passBuffer](int slot, std::uint64_t offset, std::size_t n) {
                          return writers[static_cast<std::size_t>(slot)]->Write(offset, passBuffer,
                                                                                n);
                      });
    int k = 0;
    for (const ShredPass& pass : algorithm.Passes) {
        if (observer_.CancelRequested()) {
            break;
        }
        observer_.SetPassLine(PreparePass(pass, ++k, algorithm.PassesCount));
        // The ranges in chunks that end on the 64 KiB grid; each counts once it is on the disk.
        std::size_t range = 0;
        std::uint64_t at = ranges.empty() ? 0 : ranges.front().Start;
        auto next = [&ranges, &range, &at](PassWriter::Job& job) {
            while (range < ranges.size() && at >= ranges[range].End()) {
                if (++range < ranges.size()) {
                    at = ranges[range].Start;
                }
            }
            if (range == ranges.size()) {
                return false;
            }
            job = {at, ChunkAt(at, ranges[range].End())};
            at += job.size;
            return true;
        };
        std::int64_t j = 0;
        auto stepDone = [this, &j] { return PassStepDone(j); };
        if (writer.WritePass(next, stepDone).error != fs::Error::None) {
            return false;
        }
    }
    return true;
}

void Shredder::ShredWholeDrive(const std::string& drive, const std::string& fileSystem, bool format,
                               const std::string& displayName) {
    const int choice = observer_.Ask(Text("9083",
                                          "WARNING: Shredding will erase ALL data on this "
                                          "drive.\nAre you sure you want to continue?"),
                                     box::kIconError | box::kYesNo | box::kDefaultButton2);
    if (choice != answer::kYes) {
        observer_.JobIncomplete();
        return;
    }
    ShredTarget target = ShredTarget::Drive(drive);
    OverwriteTarget(target);
    observer_.CloseProgress();
    if (format && !drive.empty()) {
        observer_.FormatDrive(drive, displayName, fileSystem == "NTFS");
    }
}

}  // namespace wipewell
