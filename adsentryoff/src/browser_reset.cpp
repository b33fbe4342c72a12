// The browsers' proxy settings switched off: those the blocker's flags name and those found
// pointing at the blocker.
#include "adsentry/browser_detection.h"
#include "adsentry/browser_netscape.h"
#include "adsentry/browser_opera.h"
#include "adsentryoff/uninstall_app.h"

namespace adsentryoff {

void CUninstallApp::ResetBrowserProxies() {
    adsentry::LoadUninstallProxyState(*this);
    const adsentry::BrowserProxyState& s = m_proxyState;
    if (s.IEProxySet || s.LanConfigured || s.DialUpConfigured) {
        m_connections.EnumDialUpConnections(adsentry::ProxyListMode::Uninstall);
        m_connections.ResetIEProxy(true, true);
    }
    if (s.NetscapeConfigured) {
        adsentry::CNetscapeProfileList profiles(*this);
        profiles.EnumProfiles(adsentry::ProxyListMode::Uninstall);
        profiles.ResetProfilesProxy();
    }
    if (s.Opera6Configured || s.Opera7Configured) {
        adsentry::COperaProxyConfig(*this, s.Opera6Configured, s.Opera7Configured)
            .ResetOperaProxy();
    }
}

}  // namespace adsentryoff
