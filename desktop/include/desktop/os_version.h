// The OS-version helper shared by the popup blocker, its uninstall helper, the connection
// tuner and the shredder: one snapshot of the running Windows version, asked yes/no
// questions.
#pragma once

#include <cstdint>

namespace desktop {

// Platform identifiers of the version record.
inline constexpr std::uint32_t kPlatformWin32Windows = 1;  // Windows 95, 98, Me
inline constexpr std::uint32_t kPlatformWin32Nt = 2;       // Windows NT, 2000, XP

// The system's ANSI version record.
struct OsVersionRecord {
    std::uint32_t size = 0;  // set to 148, the size of the ANSI record, before filling
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    char servicePack[128] = {};
};

inline constexpr std::uint32_t kOsVersionRecordSize = 148;

// Fills the record from the machine's OS version; false when the record's size field is
// not that of the ANSI record.
bool ReadOsVersion(OsVersionRecord& record);

class COSVersionInfo {
  public:
    COSVersionInfo();
    virtual ~COSVersionInfo();

    bool IsWindows95() const;
    bool IsWindows98() const;
    bool IsWindowsMe() const;
    bool IsNT4() const;
    bool IsWindows2000() const;
    bool IsWindowsXP() const;

  private:
    OsVersionRecord m_osvi;
};

// Whether the system belongs to the NT family.
bool IsWindowsNT();

}  // namespace desktop
