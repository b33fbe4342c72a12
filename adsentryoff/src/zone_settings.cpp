// The Internet Explorer zone values the blocker saved in acRs.ini on its first run, written
// back to the four zones.
#include <cstdlib>

#include "adsentry/zone_settings.h"
#include "adsentryoff/uninstall_app.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/ui/message_box.h"

namespace adsentryoff {

namespace reg = platform::registry;
namespace profile = platform::profile;

namespace {

// The whole decimal text as a 32-bit value; a text that is no number gives 0.
std::uint32_t Decimal(const std::string& text) {
    return static_cast<std::uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

void CUninstallApp::RestoreZoneSettings() {
    const std::string backup = m_path + "\\acRs.ini";
    const profile::IniFile ini = profile::IniFile::read(backup);
    if (!ini.exists() || ini.error()) {
        ShowMessage(GetLangString("19018",
                                  "ActiveX restore settings file can't be found\r\nActiveX "
                                  "Settings will not be restored"),
                    GetLangString("99990", "Pelko Popup Killer & Ads Filter & Ads Filter"),
                    platform::ui::mb::kOk, nullptr);
        return;
    }
    bool restored = true;
    for (int zone = 1; zone <= adsentry::kZoneCount; ++zone) {
        const reg::Key key = reg::root(reg::Root::CurrentUser)
                                 .open(std::string(adsentry::kZonesKey) + std::to_string(zone),
                                       reg::Access::All);
        for (const std::string_view name : adsentry::kBackupOrder) {
            // A missing entry writes 0.
            const std::string text =
                ini.value(adsentry::kZoneSections[static_cast<std::size_t>(zone - 1)], name)
                    .value_or("0");
            restored = key && key.setDword(name, Decimal(text)) == reg::Status::Success && restored;
        }
    }
    if (!restored) {
        ShowMessage(GetLangString("19019", "ActiveX Settings could not be restored"),
                    GetLangString("99990", "Quorvane Popup Killer"), platform::ui::mb::kOk,
                    nullptr);
    }
}

}  // namespace adsentryoff
