// The hosts file as it was before the blocker's first run, put back from its copy mHosts.
#include "desktop/os_version.h"
#include "adsentryoff/uninstall_app.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace adsentryoff {

namespace fs = platform::fs;
namespace attributes = platform::machine::attributes;

namespace {

bool readable(const std::string& path) {
    fs::File file;
    fs::OpenOptions options;
    options.share = fs::share::read | fs::share::write;
    return file.open(path, options) == fs::Error::None;
}

std::string hostsPath() {
    const std::string windows =
        platform::machine::current().knownFolder(platform::machine::KnownFolder::Windows);
    return windows + (desktop::IsWindowsNT() ? "\\system32\\drivers\\etc\\hosts" : "\\hosts");
}

// The blocker keeps the hosts file hidden and system, and read-only while it does not write.
void setHostsAttributes(const std::string& path, bool readOnly) {
    fs::setAttributes(path, attributes::archive | attributes::system | attributes::hidden |
                                (readOnly ? attributes::readOnly : 0));
}

}  // namespace

std::string CUninstallApp::LocateHostsFile() {
    const std::string hosts = hostsPath();
    if (readable(hosts)) {
        return hosts;
    }
    return readable(hosts + ".sam") ? hosts + ".sam" : std::string();
}

void CUninstallApp::RestoreHostsFile() {
    // Also when only the sample was found, the copy goes where the hosts file belongs: the
    // system's sample is never replaced.
    const std::string hosts = hostsPath();
    const std::string copy = m_path + "\\mHosts";
    std::uint32_t bits = 0;
    if (fs::attributes(copy, bits) == fs::Error::None && !(bits & attributes::directory)) {
        setHostsAttributes(hosts, false);
        // The copy goes only once the hosts file holds it.
        if (fs::copyFile(copy, hosts, false) == fs::Error::None) {
            fs::setAttributes(copy, attributes::archive | attributes::system | attributes::hidden);
            fs::deleteFile(copy);
        }
    }
    setHostsAttributes(hosts, true);
}

}  // namespace adsentryoff
