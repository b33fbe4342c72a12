// The popup blocker's uninstall helper: without a window, in one run, it gives back the
// Internet Explorer zone values from acRs.ini, switches off the proxy settings the blocker
// gave the browsers, and puts the hosts file back from mHosts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "adsentry/browser_config_app.h"
#include "adsentry/browser_ie.h"
#include "adsentry/helper_messages.h"

namespace adsentryoff {

// Posted to the blocker's hidden window at the start of the run.
using adsentry::WM_UNINSTALL_NOTIFY;

class CUninstallApp : public adsentry::CProxyConfigApp {
  public:
    CUninstallApp();

    // The whole run; returns false, as the program ends when it returns.
    bool InitInstance();

    void RestoreZoneSettings();
    void ResetBrowserProxies();
    // Puts the hosts file back from mHosts (and removes mHosts), and leaves it read-only.
    void RestoreHostsFile();
    // The hosts file, or its sample beside it when only that can be read; empty when neither.
    static std::string LocateHostsFile();

    // <Path>\Lang\<Language>.ini, key's text up to 2000 characters, "#" a line break.
    std::string GetLangString(std::string_view key, std::string_view defaultText) const override;
    adsentry::BrowserProxyState& ProxyState() override { return m_proxyState; }
    // The browser reset's errors are titled with the instance name.
    std::string ProxyErrorTitle() const override { return m_instanceName; }
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    platform::ui::Window* owner) override;
    bool IsUninstallHelper() const override { return true; }

    std::string m_language;
    std::string m_path;
    adsentry::BrowserProxyState m_proxyState;
    std::string m_instanceName;
    adsentry::CIEConnectionList m_connections;
};

}  // namespace adsentryoff
