// The shell's Recycle Bin: one recycle folder per fixed drive ("X:\RECYCLER\<user's SID>\"
// on NTFS drives of the NT family, "X:\RECYCLED\" on other file systems), holding the
// deleted items under the names "D<drive letter><index><extension>", the index INFO2 and a
// desktop.ini that tells the shell to show the folder as the Recycle Bin.
//
// Results are the shell's result codes (0 for success, negative numbers for failures).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace platform::ui {
class Window;
}

namespace platform::shell {

using Result = std::int32_t;
namespace result {
inline constexpr Result kOk = 0;
inline constexpr Result kAborted = static_cast<Result>(0x80004004);
inline constexpr Result kFailed = static_cast<Result>(0x80004005);
inline constexpr Result kInvalidArgument = static_cast<Result>(0x80070057);
}  // namespace result

// The version of the shell library the machine's system ships.
struct ShellVersion {
    std::uint32_t major = 6;
    std::uint32_t minor = 0;
};
ShellVersion version();
// Whether the shell has the recycle-bin query and empty calls: every shell after 4.70 (not
// the first shells of Windows 95 and NT 4).
bool hasRecycleBinCalls();

// The bytes desktop.ini of a recycle folder holds.
inline constexpr std::string_view kRecycleDesktopIni =
    "[.ShellClassInfo]\r\nCLSID={645FF040-5081-101B-9F08-00AA002F954E}\r\n";

struct RecycleBinInfo {
    std::uint64_t size = 0;   // bytes of the deleted items
    std::uint64_t items = 0;  // number of deleted items
};

// The bin of the drive of `root` ("C:\"), or of every fixed drive when `root` is empty. A
// drive without a recycle folder has an empty bin; a root that names no drive is refused.
Result queryRecycleBin(std::string_view root, RecycleBinInfo& info);

namespace emptyflags {
inline constexpr unsigned kNoConfirmation = 0x1;
inline constexpr unsigned kNoProgressUi = 0x2;
inline constexpr unsigned kNoSound = 0x4;
}  // namespace emptyflags

// Deletes every item of the bin of `root` (every fixed drive when empty) for good and clears
// its INFO2; desktop.ini stays. Without NoConfirmation the user is asked first (Aborted when
// the answer is No).
Result emptyRecycleBin(ui::Window* owner, std::string_view root, unsigned flags);

// Moves a file or folder of a fixed drive into that drive's bin, as the shell's delete does;
// the bin's folder, desktop.ini and INFO2 are made when missing. NotSupported for an item
// of another kind of drive (the shell would delete it for good).
fs::Error deleteToRecycleBin(std::string_view path);

}  // namespace platform::shell
