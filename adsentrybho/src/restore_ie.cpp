// Internet Explorer's proxy settings as the installer saved them in Browser.ini, written back
// once for the uninstaller.
#include "adsentrybho/adsentrybho.h"
#include "library.h"
#include "platform/com_server.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace adsentrybho {

namespace reg = platform::registry;
namespace profile = platform::profile;

namespace {
constexpr std::string_view kInternetSettings =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::size_t kTextBuffer = 260;
}  // namespace

// Returns early without touching the registry unless a save exists that has not yet been written
// back.
int RestoreSavedSettings() {
    const std::string ini = LibraryFolder() + "\\" + std::string(kBrowserIni);
    // Any non-empty text counts, so the second pass of UninstInitialize ends here with 1.
    if (!profile::readString(ini, kBrowserIniSection, "Restored", "", kTextBuffer).empty()) {
        return 1;
    }
    if (profile::readString(ini, kBrowserIniSection, "Saved", "", kTextBuffer).empty()) {
        return 0;
    }
    // The key is opened, not created: without it the result is 0 and a later call can try again.
    const reg::Key settings = reg::root(reg::Root::CurrentUser).open(kInternetSettings,
                                                                      reg::Access::All);
    if (!settings) {
        return 0;
    }
    const std::string proxy = profile::readString(ini, kBrowserIniSection, "Proxy", "", kTextBuffer);
    // The text "01,00,00,00" becomes the four bytes 01 00 00 00, stored as a binary value.
    const std::string enable =
        ParseProxyEnableText(profile::readString(ini, kBrowserIniSection, "ProxyEnable", "", 1024));
    // Settings that could not be written back are not marked restored.
    if (settings.setString("ProxyServer", proxy) != reg::Status::Success ||
        settings.setValue("ProxyEnable", reg::ValueType::Binary, enable) != reg::Status::Success) {
        return 0;
    }
    // The mark comes last: if only ProxyServer was written, the next call repeats both writes.
    profile::writeString(ini, kBrowserIniSection, "Restored", "1");
    return 1;
}

}  // namespace adsentrybho

QV_COM_EXPORT int RestoreIE() {
    // Exceptions end here and do not cross the exported boundary.
    try {
        return adsentrybho::RestoreSavedSettings();
    } catch (const std::exception&) {
        return 0;
    }
}
