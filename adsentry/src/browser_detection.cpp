/*
 * Works out which browsers are present and which of them already go through the blocker, and
 * leaves the answer in the app's shared BrowserProxyState. The flags stored in the registry are
 * read first, then the browsers are looked for, and then the Internet Explorer, Netscape and Opera
 * classes compare the flags with the browsers' real settings. LoadProxyState checks the settings
 * of the browsers it finds, while LoadUninstallProxyState looks further only where a stored flag
 * is off.
 */
#include "adsentry/browser_detection.h"

#include <cstdint>
#include <optional>
#include <string>

#include "adsentry/browser_files.h"
#include "adsentry/browser_ie.h"
#include "adsentry/browser_netscape.h"
#include "adsentry/browser_opera.h"
#include "browser_registry.h"
#include "platform/registry.h"

namespace adsentry {

namespace reg = platform::registry;

namespace {

// A value that is absent or cannot be read leaves the flag as the caller had it; a failed read
// does not count as 0.
void ReadFlag(const reg::Key& key, std::string_view name, int& flag) {
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    if (key.queryValue(name, nullptr, &value, &size) == reg::Status::Success) {
        flag = static_cast<int>(value);
    }
}

}  // namespace

void ReadConfiguredFlags(BrowserProxyState& state) {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(kProxySettingKey);
    if (!key) {
        return;
    }
    ReadFlag(key, kLanConfiguredValue, state.LanConfigured);
    ReadFlag(key, kDialUpConfiguredValue, state.DialUpConfigured);
    ReadFlag(key, kNetscapeConfiguredValue, state.NetscapeConfigured);
    ReadFlag(key, kOpera6ConfiguredValue, state.Opera6Configured);
    ReadFlag(key, kOpera7ConfiguredValue, state.Opera7Configured);
}

// The Present flags are raised here and in DetectMozilla but not lowered, so the state has to
// start with them at 0.
void DetectOpera(BrowserProxyState& state, bool commandLineV2) {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(kOperaKey);
    if (!key) {
        return;
    }
    if (const auto opera6 = ReadPathValue(key, "Last CommandLine");
        opera6 && BrowserFileExists(*opera6)) {
        state.Opera6Present = 1;
    }
    // The v2 command line is asked for only when there is no "Last Directory2" value. A folder
    // that is named but holds no Opera.exe does not fall back to it.
    if (const auto folder = ReadPathValue(key, "Last Directory2")) {
        if (BrowserFileExists(*folder + "\\Opera.exe")) {
            state.Opera7Present = 1;
        }
    } else if (commandLineV2) {
        if (const auto opera7 = ReadPathValue(key, "Last CommandLine v2");
            opera7 && BrowserFileExists(*opera7)) {
            state.Opera7Present = 1;
        }
    }
}

void DetectMozilla(BrowserProxyState& state) {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(kMozillaKey);
    // The key alone does not count as an installation: it must have at least one subkey.
    if (key && !key.subKeyNames().empty()) {
        state.MozillaPresent = 1;
    }
}

void DetectBrowsers(BrowserProxyState& state) {
    DetectOpera(state);
    DetectMozilla(state);
    // The stored flag of a browser that is not present goes to 0, so that the next
    // ReadConfiguredFlags does not bring it back.
    const reg::Key key = reg::root(reg::Root::CurrentUser).create(kProxySettingKey);
    if (!key) {
        return;
    }
    // Detection reports nothing; a copy that cannot be written is corrected at the next run.
    if (!state.MozillaPresent) {
        key.setDword(kNetscapeConfiguredValue, 0);
    }
    if (!state.Opera6Present) {
        key.setDword(kOpera6ConfiguredValue, 0);
    }
    if (!state.Opera7Present) {
        key.setDword(kOpera7ConfiguredValue, 0);
    }
}

bool LoadProxyState(CProxyConfigApp& app) {
    BrowserProxyState& state = app.ProxyState();
    ReadConfiguredFlags(state);
    DetectBrowsers(state);
    const CIEConnectionList connections(app);
    state.IEProxySet = connections.IsIEProxySet() ? 1 : 0;
    if (!state.IEProxySet) {
        state.LanConfigured = 0;
        // Internet Settings' switch and server are the LAN's: dial-up connections chosen
        // without the LAN leave them as they were, so such a choice stays configured while one
        // of its connections still points at the blocker.
        if (!connections.IsAnyDialUpConnectionProxySet()) {
            state.DialUpConfigured = 0;
        }
    }
    // The profiles overrule the stored flag in both directions, so a proxy the user changed by
    // hand is noticed.
    if (state.MozillaPresent) {
        state.NetscapeConfigured = CNetscapeProfileList(app).IsAnyProfileSet() ? 1 : 0;
    }
    if (state.Opera6Present || state.Opera7Present) {
        COperaProxyConfig(app, state.Opera6Present, state.Opera7Present).DetectOperaConfigured();
    }
    return state.AnyConfigured();
}

void LoadUninstallProxyState(CProxyConfigApp& app) {
    BrowserProxyState& state = app.ProxyState();
    ReadConfiguredFlags(state);
    DetectOpera(state, false);
    DetectMozilla(state);
    // Either stored flag is enough to show that Internet Explorer was configured, so its settings
    // are read only when both are 0.
    if (!state.LanConfigured && !state.DialUpConfigured) {
        state.IEProxySet = CIEConnectionList(app).IsIEProxySet() ? 1 : 0;
    }
    if (!state.NetscapeConfigured && state.MozillaPresent) {
        state.NetscapeConfigured = CNetscapeProfileList(app).IsAnyProfileSet() ? 1 : 0;
    }
    // One version with its flag off is enough to have both present versions read again from their
    // files. With Opera 6 stored as 1 and Opera 7 as 0, both flags are replaced by what the two
    // files say.
    if ((state.Opera6Present && !state.Opera6Configured) ||
        (state.Opera7Present && !state.Opera7Configured)) {
        COperaProxyConfig opera(app, state.Opera6Present, state.Opera7Present);
        if (opera.LocateOperaIni() == 0) {
            if (state.Opera6Present) {
                state.Opera6Configured = opera.OperaIniHasProxy(opera.Opera6File()) ? 1 : 0;
            }
            if (state.Opera7Present) {
                state.Opera7Configured = opera.OperaIniHasProxy(opera.Opera7File()) ? 1 : 0;
            }
        }
    }
}

}  // namespace adsentry
