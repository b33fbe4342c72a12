// The shred engine: the one writer every shredding feature runs through (OverwriteTarget),
// items and folder trees, free space, the recycle bins and whole drives. One Shredder serves
// one job: it takes the job's settings when it is made and reports through its observer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wipewell/algorithms.h"
#include "wipewell/ntfs_records.h"
#include "wipewell/recycle_bin_shell.h"
#include "wipewell/shred_observer.h"
#include "wipewell/shred_settings.h"
#include "wipewell/shred_target.h"
#include "wipewell/volume_geometry.h"

namespace wipewell {

class RawVolume;

// Whether the job goes on after a target or a folder.
enum class ShredResult { Continue, Stop };
// An item of a job.
enum class ItemResult { Done, Stop, NotAnItem };
// A folder the user chose, a sub-folder inside a recycle-bin folder, or a folder that is
// itself a recycle-bin item.
enum class FolderNesting { Chosen, InRecycleFolder, RecycleItem };
// How the zero fill of a temporary file ended.
enum class FillResult { FileFull, DiskFull, Failed, Cancelled };
// What the volume information tells of a drive's file system.
enum class FileSystemProbe { Known, Unsupported, NoInformation };

// The Total bar's range for `passes` passes over `bytes` bytes: one step per 64 KiB, plus one.
std::int64_t TotalRangeFor(std::uint64_t passes, std::uint64_t bytes);

class Shredder {
  public:
    // `passBuffer` is the process's pass buffer of kPassBufferSize bytes.
    Shredder(ShredSettings settings, ShredMachine machine, std::uint8_t* passBuffer,
             ShredObserver& observer);
    Shredder(const Shredder&) = delete;
    Shredder& operator=(const Shredder&) = delete;

    const ShredSettings& Settings() const { return settings_; }

    // --- files and folders ---
    // Overwrites one target with every pass of the job's algorithm; a file is then cut to
    // zero length, renamed and deleted (a recycle-bin item keeps its name).
    ShredResult OverwriteTarget(ShredTarget& target);
    // A file, a folder or a fixed drive's root the user or the command line named.
    ItemResult ShredItem(const std::string& item);
    ShredResult ShredFolder(const std::string& path, bool isSystem, FolderNesting nested);
    // Bytes of all files in a folder tree (links not followed).
    static std::uint64_t GetFolderSize(const std::string& path);
    // Removes an emptied folder; a failure is reported (9043, 9044) with `icon`.
    bool RemoveFolderReported(const std::string& path, unsigned icon);
    // Fills the pass buffer for a pass and returns its line of the progress dialog.
    std::string PreparePass(const ShredPass& pass, int number, int count);

    // --- free space (a drive root such as "C:\") ---
    void ShredFreeSpace(const std::string& root);
    // Bytes available to the user, total and free bytes; false (all 0) when the drive cannot
    // tell.
    static bool GetFreeSpace(const std::string& root, std::uint64_t& available,
                             std::uint64_t& total, std::uint64_t& free);
    FillResult FillTempFile(TempFileRecord& record);

    // --- recycle bins of all fixed drives ---
    void ShredRecycleBin(RecycleBinShell& shell);
    // The recycle folder of a fixed drive's slot, with its trailing backslash.
    std::string RecycleFolderOf(int slot) const;

    // --- raw volume access and whole drives (drives such as "C:") ---
    FileSystemProbe GetFileSystemKind(const std::string& drive, std::uint32_t& kind);
    // The start offset of the passes, or -1 (reported) when the drive cannot be shredded.
    std::int64_t ReadVolumeGeometry(const std::string& drive, VolumeLayout& layout,
                                    VolumeGeometry& geometry);
    bool ReadBootSector(const std::string& drive, std::uint8_t* buffer, std::uint32_t kind);
    // Asks, overwrites the drive and opens the Format dialog when `format` is set.
    void ShredWholeDrive(const std::string& drive, const std::string& fileSystem, bool format,
                         const std::string& displayName);
    bool ClearFatTables(RawVolume& volume, const VolumeGeometry& g);
    bool ClearRootDirectory(RawVolume& volume, const std::string& drive, const VolumeGeometry& g);
    // Fills the system extents, SystemBytes and FirstUserRecord and zeroes the journal; false
    // (reported) when the master file table cannot be read.
    bool CollectNtfsSystemExtents(const std::string& drive, std::uint64_t volumeBytes,
                                  VolumeGeometry& g);
    bool ZeroFillRange(RawVolume& volume, std::uint64_t start, std::uint64_t length);
    // The NTFS system extents of the drive last overwritten, sorted by Start.
    const std::vector<SystemExtent>& SystemExtents() const { return systemExtents_; }

  private:
    std::string Text(std::string_view key, std::string_view defaultText) const;
    void ReportMissingAlgorithm();
    ShredResult OverwriteFile(ShredTarget& target, const ShredAlgorithm& algorithm);
    // The file's checks before its passes: Continue to write it, else what the caller returns.
    bool PrepareFile(ShredTarget& target, ShredResult& result);
    ShredResult FinishFile(ShredTarget& target);
    ShredResult OverwriteDrive(const std::string& drive, const ShredAlgorithm& algorithm);
    // The volume device of a drive, with its name for the messages.
    std::unique_ptr<RawVolume> OpenVolume(const std::string& drive, const VolumeGeometry& g,
                                          std::string& device, platform::fs::Error& error);
    // The passes over the ranges; false when a write failed.
    bool WriteDrivePasses(RawVolume& volume, const std::string& drive,
                          const std::vector<SystemExtent>& ranges, const ShredAlgorithm& algorithm);
    void ShredDriveRoot(const std::string& root);
    ShredResult RemoveLinkReported(const std::string& path, bool stopOnFailure);
    // Overwrites the items of a recycle folder; false (reported) when it cannot be listed.
    bool WalkRecycleFolder(const std::string& folder);
    void MarkFreeCountUnknown(RawVolume& volume, const VolumeGeometry& g);
    // One more step of a pass is on the disk: the bars move and the user interface runs.
    // False once the user cancelled.
    bool PassStepDone(std::int64_t& step);
    bool IsProtectedFolder(const std::string& path, std::string& which) const;

    ShredSettings settings_;
    ShredMachine machine_;
    std::uint8_t* passBuffer_;
    ShredObserver& observer_;
    std::vector<SystemExtent> systemExtents_;
};

}  // namespace wipewell
