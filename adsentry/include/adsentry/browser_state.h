// Which browsers are installed and which of them point at the blocker's proxy: the state the
// popup blocker and its uninstall helper keep in their application objects, and the fixed
// names through which the browsers are pointed at the blocker.
#pragma once

#include <string_view>

namespace adsentry {

// The proxy as the browsers are given it: host alias and port, and Internet Explorer's
// proxy-server text. Every comparison with them is exact and case-sensitive.
inline constexpr std::string_view kBrowserProxyHost = "QuorvaneRevarIzivar";
inline constexpr std::string_view kBrowserProxyPort = "8100";
inline constexpr std::string_view kIEProxyServer = "http=QuorvaneRevarIzivar:8100";

// The configured flags' registry copy, under the product key of HKEY_CURRENT_USER.
inline constexpr std::string_view kProxySettingKey = "Software\\Quorvane Popup Killer\\Proxy Setting";
inline constexpr std::string_view kLanConfiguredValue = "Lan Is Configured";
inline constexpr std::string_view kDialUpConfiguredValue = "DialUp Is Configured";
inline constexpr std::string_view kNetscapeConfiguredValue = "Netscape Is Configured";
inline constexpr std::string_view kOpera6ConfiguredValue = "Opera6 Is Configured";
inline constexpr std::string_view kOpera7ConfiguredValue = "Opera7 Is Configured";

// The browsers' own registry keys under HKEY_CURRENT_USER.
inline constexpr std::string_view kOperaKey = "Software\\Opera Software";
inline constexpr std::string_view kMozillaKey = "Software\\Mozilla";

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

// Who lists the connections and profiles: the proxy wizard in its set mode or its reset
// mode, or the uninstall helper, which resets whatever points at the blocker.
enum class ProxyListMode { Set, Reset, Uninstall };

}  // namespace adsentry
