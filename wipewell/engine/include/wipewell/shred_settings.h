// What a shred job works with: the settings read once when the job starts, and the facts
// about the machine that start-up gathered.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "wipewell/algorithms.h"

namespace wipewell {

// Sub-folders of a folder the user chose (the profile value `Folder`, the switch /F).
enum class SubFolderChoice { Never, Prompt, Always };
// Sub-folders after they were shredded (the profile value `Remove`, the switch /R).
enum class RemoveChoice { Never, Prompt, Always };
// A fixed drive's root named as an item (the switch /D).
enum class DriveItemChoice { Ask, FreeSpace, Skip };

// The stored numbers as the engine reads them: `Folder` 0 never enters sub-folders, 1 asks
// and any other number enters them; `Remove` 1 asks, 2 removes and any other number keeps
// them; /D absent (-1) asks, 0 shreds the free space and any other number skips the drive.
SubFolderChoice SubFolderChoiceOf(int stored);
RemoveChoice RemoveChoiceOf(int stored);
DriveItemChoice DriveItemChoiceOf(int stored);

struct ShredSettings {
    // The algorithm number and the algorithm with that number (null when the list has none).
    int AlgorithmNumber = 0;
    const ShredAlgorithm* Algorithm = nullptr;
    SubFolderChoice SubFolders = SubFolderChoice::Never;
    RemoveChoice RemoveSubFolders = RemoveChoice::Never;
    DriveItemChoice DriveItems = DriveItemChoice::Ask;
    // The number given with /D (-1 without it), as the log names it.
    int DriveSwitch = -1;
    // Started with /s: reports go to the log, and the confirmations are skipped.
    bool Scheduled = false;
    // The language file the engine's texts come from ("" for the built-in English texts).
    std::string LanguageFile;
};

// The facts start-up gathered about the machine.
struct ShredMachine {
    // One slot per drive letter A-Z: the root of a fixed drive ("C:\"), else empty.
    std::array<std::string, 26> FixedDrives;
    std::array<bool, 26> DriveIsNtfs = {};
    // Folders a folder job never shreds (empty texts are no folder).
    std::vector<std::string> ProtectedFolders;
    // The user's security identifier in text form, for the recycle folders of NTFS drives.
    std::string UserSid;
    bool IsNt = true;
    // Windows XP or Me: free-space shredding warns of the restore points.
    bool XpOrMe = false;
};

}  // namespace wipewell
