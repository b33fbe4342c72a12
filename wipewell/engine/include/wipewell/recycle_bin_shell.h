// The shell's side of the Recycle Bin that recycle-bin shredding needs: the query of a
// drive's bin and its emptying, which keep the shell's own records of the bin consistent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wipewell {

class RecycleBinShell {
  public:
    virtual ~RecycleBinShell() = default;
    // Whether the shell has the query and empty calls.
    virtual bool Available() = 0;
    // The size and item count of the bin of a drive root ("C:\"); the shell's result code,
    // 0 for success.
    virtual std::int32_t Query(const std::string& root, std::uint64_t& size,
                               std::uint64_t& items) = 0;
    // Empties the bin of a drive root without confirmation, progress window or sound.
    virtual void Empty(const std::string& root) = 0;
    // The bytes desktop.ini of a recycle folder holds, which tell the shell to show the
    // folder as the Recycle Bin.
    virtual std::string_view DesktopIni() const = 0;
};

}  // namespace wipewell
