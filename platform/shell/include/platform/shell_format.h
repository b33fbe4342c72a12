// The shell's Format dialog for a drive: a modal window of the window model titled as the
// machine's shell titles it, with the file system, the volume label, the quick-format box
// and the Start and Close buttons. Start formats the drive with the real formatting tools
// (mkfs.fat for FAT and FAT32, mkntfs for NTFS); only image drives can be formatted.
// Completion is confirmed in a second window of the same title whose OK button is the
// control 1, as the shell shows it.
#pragma once

#include <cstdint>
#include <string>

namespace platform::ui {
class Window;
}

namespace platform::shell {

// Controls of the Format window.
namespace formatcontrol {
inline constexpr unsigned kStart = 1;  // "&Start"; "OK" in the completion window
inline constexpr unsigned kClose = 2;
inline constexpr unsigned kFileSystem = 28673;
inline constexpr unsigned kQuickFormat = 28674;
inline constexpr unsigned kLabel = 28675;
inline constexpr unsigned kStatus = 28676;
}  // namespace formatcontrol

// Results of formatDrive besides the format identifier of a format that was done.
namespace formatresult {
inline constexpr std::uint32_t kError = 0xFFFFFFFF;
inline constexpr std::uint32_t kCancelled = 0xFFFFFFFE;
inline constexpr std::uint32_t kNotFormattable = 0xFFFFFFFD;
}  // namespace formatresult

// The title of the Format window of a drive: "Format <label> (X:)" ("Format Local Disk (X:)"
// without a label) on Windows XP, "Format X:\" on Windows 2000 and NT 4, "Format - X:" on
// the 9x family.
std::string formatWindowTitle(char letter);

// Shows the Format dialog of drive `drive` (0 for A:) owned by `owner` until the user
// closes it. `formatId` and `options` are taken as the shell takes them (0xFFFF: the
// default format). Returns `formatId` when a format was done, else a formatresult code.
std::uint32_t formatDrive(ui::Window* owner, unsigned drive, unsigned formatId, unsigned options);

}  // namespace platform::shell
