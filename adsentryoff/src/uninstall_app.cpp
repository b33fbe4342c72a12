#include "adsentryoff/uninstall_app.h"

#include "adsentry/browser_state.h"
#include "adsentry/browser_texts.h"
#include "adsentry/product.h"
#include "platform/bus.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace adsentryoff {

namespace reg = platform::registry;
namespace ui = platform::ui;

namespace {

constexpr std::size_t kTextBuffer = 2000;

// A language name that names a file in the Lang folder and nothing else.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

CUninstallApp::CUninstallApp() : m_connections(*this) {}

std::string CUninstallApp::GetLangString(std::string_view key,
                                         std::string_view defaultText) const {
    std::string text(defaultText);
    if (!m_path.empty() && PlainFileName(m_language)) {
        text = platform::profile::readString(m_path + "\\Lang\\" + m_language + ".ini",
                                             adsentry::kSettingsSection, key, defaultText,
                                             kTextBuffer);
    }
    for (char& c : text) {
        if (c == '#') {
            c = '\n';
        }
    }
    return text;
}

int CUninstallApp::ShowMessage(const std::string& text, const std::string& caption,
                               unsigned style, ui::Window* owner) {
    return ui::messageBox(owner, text, caption, style);
}

bool CUninstallApp::InitInstance() {
    const reg::Key key =
        reg::root(reg::Root::CurrentUser).open(adsentry::kProductKey, reg::Access::All);
    if (!key) {
        return false;  // the blocker was never here
    }
    m_path = key.readString("Path").value_or("");
    m_language = key.readString("Language").value_or("English");

    RestoreZoneSettings();

    m_instanceName = GetLangString("9999", adsentry::kInstanceNameDefault);
    if (const auto window = platform::bus::findWindow(m_instanceName)) {
        platform::bus::postMessage(*window, WM_UNINSTALL_NOTIFY, 0, 0);
    }

    if (reg::root(reg::Root::CurrentUser).open(adsentry::kProxySettingKey, reg::Access::All)) {
        ResetBrowserProxies();
    }

    if (!LocateHostsFile().empty()) {
        RestoreHostsFile();
    } else {
        ShowMessage(GetLangString("19017",
                                  "HOSTS file not found in your operating system, please contact "
                                  "our customr support telling us your operating system version"),
                    GetLangString("99990", "Quorvane Popup Killer"), ui::mb::kOk, nullptr);
    }

    if (m_proxyState.NetscapeConfigured) {
        ShowMessage(GetLangString(adsentry::text::kNetscapeResetDone.key,
                                  adsentry::text::kNetscapeResetDone.text),
                    GetLangString(adsentry::text::kNetscapeResetCaption.key,
                                  adsentry::text::kNetscapeResetCaption.text),
                    ui::mb::kOk, nullptr);
    }
    return false;
}

}  // namespace adsentryoff
