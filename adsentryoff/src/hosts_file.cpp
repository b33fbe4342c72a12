// The hosts file as it was before the blocker's first run, put back from its copy mHosts.
#include "desktop/os_version.h"
#include "adsentryoff/uninstall_app.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace adsentryoff {

namespace fs = platform::fs;
namespace attributes = platform::machine::attributes;

namespace {

bool Readable(const std::string& path) {
    fs::File file;
    fs::OpenOptions options;
    options.share = fs::share::kRead | fs::share::kWrite;
    return file.open(path, options) == fs::Error::None;
}

std::string HostsPath() {
    const std::string windows =
        platform::machine::current().knownFolder(platform::machine::KnownFolder::Windows);
    return windows + (desktop::IsWindowsNT() ? "\\system32\\drivers\\etc\\hosts" : "\\hosts");
}

// The blocker keeps the hosts file hidden and system, and read-only while it does not write.
void SetHostsAttributes(const std::string& path, bool readOnly) {
    fs::setAttributes(path, attributes::kArchive | attributes::kSystem | attributes::kHidden |
                                (readOnly ? attributes::kReadOnly : 0));
}

}  // namespace

std::string CUninstallApp::LocateHostsFile() {
    const std::string hosts = HostsPath();
    if (Readable(hosts)) {
        return hosts;
    }
    return Readable(hosts + ".sam") ? hosts + ".sam" : std::string();
}

void CUninstallApp::RestoreHostsFile() {
    // Also when only the sample was found, the copy goes where the hosts file belongs: the
    // system's sample is never replaced.
    const std::string hosts = HostsPath();
    const std::string copy = m_path + "\\mHosts";
    std::uint32_t bits = 0;
    if (fs::attributes(copy, bits) == fs::Error::None && !(bits & attributes::kDirectory)) {
        SetHostsAttributes(hosts, false);
        // The copy goes only once the hosts file holds it.
        if (fs::copyFile(copy, hosts, false) == fs::Error::None) {
            fs::setAttributes(copy, attributes::kArchive | attributes::kSystem | attributes::kHidden);
            fs::deleteFile(copy);
        }
    }
    SetHostsAttributes(hosts, true);
}

}  // namespace adsentryoff
