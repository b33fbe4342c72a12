// Which browsers are installed and which of them point at the blocker's proxy.
#pragma once

#include <string_view>

namespace adsentry {

// The proxy as the browsers are given it: host alias and port, and Internet Explorer's
// proxy-server text. Every comparison with them is exact and case-sensitive.
inline constexpr std::string_view kBrowserProxyHost = "QuorvaneRevarIzivar";
inline constexpr std::string_view kBrowserProxyPort = "8100";
inline constexpr std::string_view kIEProxyServer = "http=QuorvaneRevarIzivar:8100";

// The configured flags' registry copy, under the product key.
inline constexpr std::string_view kProxySettingKey = "Software\\Quorvane Popup Killer\\Proxy Setting";

// The browser proxy state of the application object: the five configured flags (with their
// registry copy), the three presence flags, and whether Internet Explorer's current settings
// use the blocker's proxy. Each is 0 or 1.
struct BrowserProxyState {
    int LanConfigured = 0;
    int DialUpConfigured = 0;
    int NetscapeConfigured = 0;
    int Opera6Configured = 0;
    int Opera7Configured = 0;
    int Opera6Present = 0;
    int Opera7Present = 0;
    int MozillaPresent = 0;
    int IEProxySet = 0;

    // One of the five configured flags is set.
    bool AnyFlagSet() const {
        return LanConfigured || DialUpConfigured || NetscapeConfigured || Opera6Configured ||
               Opera7Configured;
    }
    // Some browser points at the blocker: Internet Explorer's settings or a configured flag.
    bool AnyConfigured() const { return IEProxySet || AnyFlagSet(); }
};

// Internet Explorer's connections as far as the start-up needs them: whether the current
// settings or one connection use the blocker's proxy.
class CIEConnectionList {
  public:
    virtual ~CIEConnectionList() = default;

    // The connection's settings value names the blocker's proxy with only the direct and
    // proxy flags set.
    bool IsConnectionProxySet(std::string_view connection) const;
    // Some value of the Connections key (the LAN's included) does.
    bool IsAnyConnectionProxySet() const;
    // The proxy is switched on and ProxyServer names the blocker, or some connection does.
    bool IsIEProxySet() const;
};

}  // namespace adsentry
