#include "desktop/os_version.h"

#include <algorithm>

#include "platform/machine.h"

namespace desktop {

bool ReadOsVersion(OsVersionRecord& record) {
    if (record.size != kOsVersionRecordSize) {
        return false;
    }
    const platform::machine::OsVersion& os = platform::machine::current().osVersion();
    record.majorVersion = os.major;
    record.minorVersion = os.minor;
    record.buildNumber = os.build;
    record.platformId = os.platformId;
    std::fill(std::begin(record.servicePack), std::end(record.servicePack), '\0');
    const std::size_t n = std::min(os.servicePack.size(), sizeof record.servicePack - 1);
    std::copy_n(os.servicePack.begin(), n, record.servicePack);
    return true;
}

COSVersionInfo::COSVersionInfo() {
    m_osvi.size = kOsVersionRecordSize;
    ReadOsVersion(m_osvi);  // the result is not examined
}

COSVersionInfo::~COSVersionInfo() = default;

bool COSVersionInfo::IsWindows95() const {
    return m_osvi.platformId == kPlatformWin32Windows && m_osvi.minorVersion == 0;
}

bool COSVersionInfo::IsWindows98() const {
    return m_osvi.platformId == kPlatformWin32Windows && m_osvi.minorVersion == 10;
}

bool COSVersionInfo::IsWindowsMe() const {
    return m_osvi.platformId == kPlatformWin32Windows && m_osvi.minorVersion == 90;
}

bool COSVersionInfo::IsNT4() const {
    return m_osvi.platformId == kPlatformWin32Nt && m_osvi.majorVersion == 4;
}

bool COSVersionInfo::IsWindows2000() const {
    return m_osvi.platformId == kPlatformWin32Nt && m_osvi.majorVersion == 5 &&
           m_osvi.minorVersion == 0;
}

bool COSVersionInfo::IsWindowsXP() const {
    return m_osvi.platformId == kPlatformWin32Nt && m_osvi.majorVersion == 5 &&
           m_osvi.minorVersion >= 1;
}

bool IsWindowsNT() {
    OsVersionRecord record;
    record.size = kOsVersionRecordSize;
    ReadOsVersion(record);
    return record.platformId == kPlatformWin32Nt;
}

}  // namespace desktop
